// THomeController: the Home command (tool button, menu item, the "HOME" command word), the
// Home Page dialog of the Options menu with the settings it writes at once, and the idle
// return: each tick of the window's idle timer goes home as the Home command does, quietly.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QDialog;
class QTimer;

namespace tevra {

class THost;
class TFrameViewer;

// The window's home page settings, held by the window.
struct THomeSettings {
  bool& LoadHome;
  bool& ShowTEVS;
  bool& GoBack;
  std::string& HomePage;
};

// The location the Home command opens for the home page setting: "%exedir%" expanded, then a
// bare file name (no "/", "\" or ":") put into `exe_dir`.
QString HomeLocation(const std::string& home_page, const std::string& exe_dir);

class THomeController : public QObject {
  Q_OBJECT
 public:
  // `Timer1` is the window's idle timer (its interval is the idle time); `run_modal` shows a
  // modal dialog.
  THomeController(THost& host, TFrameViewer& HTMLViewer1, THomeSettings settings, QTimer& Timer1,
                  std::function<int(QDialog&)> run_modal, QObject* parent = nullptr);

  void MNU_HomeClick();
  void BT_HomeClick();
  // The idle timer's tick: nothing while the view loads or a modal dialog waits for an answer;
  // without a home page, or with one that names no existing file, the tick stays silent
  // (nobody is there to answer a message).
  void Timer1Timer();

 private:
  // `quiet`: failures are not reported.
  void GoHome(bool quiet);

  THost& host_;
  TFrameViewer& viewer_;
  THomeSettings settings_;
  QTimer& timer_;
  std::function<int(QDialog&)> run_modal_;
};

}  // namespace tevra
