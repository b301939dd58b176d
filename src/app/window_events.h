// When the main window's activation sequence, idle handler and return-to-the-program handler
// run, and the program-wide input watch: every key press, mouse move, left or right button
// press and vertical scroll stops the idle timer; a right click on the document view or the
// location line opens their shared pop-up menu; closing one of the program's own dialogs or
// message boxes runs the activation sequence again.
#pragma once

#include <QObject>
#include <functional>

class QMenu;
class QTimer;
class QWidget;

namespace tevra {

struct TWindowEventTargets {
  QTimer* idle_timer = nullptr;       // Timer1
  QMenu* popup = nullptr;             // PopupMenu1
  QWidget* location = nullptr;        // ED_Location
  QWidget* view = nullptr;            // HTMLViewer1 (and every frame it creates)
  std::function<void()> activate;     // the activation sequence
  std::function<void()> first_shown;  // the window has its first size
  std::function<void()> idle;         // the event queue has run empty
  std::function<void()> app_active;   // the user came back from another program
};

class TWindowEvents : public QObject {
 public:
  // Starts watching the program's input at once.
  TWindowEvents(QWidget& window, TWindowEventTargets targets);
  ~TWindowEvents() override;

  // The window was shown: the first time, the activation sequence follows (without a window
  // manager the window may never be activated, and the start must not wait for it).
  void Shown();
  // The activation sequence starts: true the first time.
  bool BeginActivation();
  // The sequence has ended: from now on the idle and return handlers run (once installed,
  // they stay).
  void InstallIdleHandlers();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ScheduleActivation();

  QWidget& window_;
  TWindowEventTargets targets_;
  bool activated_once_ = false;
  bool activation_pending_ = false;
  bool idle_installed_ = false;
};

}  // namespace tevra
