// THelpersController: the main window's side of the helper applications. It runs TFM_Helpers
// from the Options menu, gives the tool button the icon and hint of its program and starts that
// program on the shown document.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "lists/ui/helpers_dialog.h"

class QAction;
class QToolButton;

namespace tevra {

class THost;
class TLauncher;

// Gives `button` the icon of the program at `path` (drawn into a 30 x 30 picture), the hint
// made from its file name and no caption. A blank path or one naming no file changes nothing.
// A name without "/" is looked up on PATH, as starting it does.
void SetButtonIcon(QToolButton& button, const QString& path);

class THelpersController : public QObject {
  Q_OBJECT
 public:
  // `current_file` answers the document view's current file name.
  THelpersController(THost& host, QToolButton& BT_Edit, TLauncher& launcher,
                     std::function<QString()> current_file, QObject* parent = nullptr);

  // Connects the menu items and the tool button to their handlers.
  void Bind(QAction* MNU_Helper);
  // Replaces the program starter (tests record what would run).
  void SetLauncher(TLauncher& launcher) { launcher_ = &launcher; }

  void MNU_HelperClick();
  void SetupToolButton();
  void BT_EditClick();

  // Runs the dialogs modally (tests replace it so nothing blocks).
  TRunModal RunModal;

 private:
  THost& host_;
  QToolButton& BT_Edit_;
  TLauncher* launcher_;
  std::function<QString()> current_file_;
};

}  // namespace tevra
