// The directory bar of the main window: the ten slots (read from and written to section
// "Directory" of the settings file), the layout of the bar's buttons, what a click on one does
// (a command word, a program started directly, or a page opened), and the maintenance dialog.
#pragma once

#include <QObject>
#include <array>
#include <functional>

#include "lists/dir_buttons.h"

class QDialog;
class QFrame;
class QToolButton;

namespace tevra {

class TIniDocument;

class THost;
class TLauncher;

// What the controller needs of the main window. `DirButtons` points at the window's array,
// which is filled after the controller exists.
struct TDirBarWidgets {
  QFrame* PA_DIRBTN = nullptr;
  const std::array<QToolButton*, kDirButtonCount>* DirButtons = nullptr;
  QToolButton* BT_CfgDirBtn = nullptr;
};

class TDirBarController : public QObject {
  Q_OBJECT
 public:
  // `run_modal` runs the maintenance dialog.
  TDirBarController(THost& host, TDirBarWidgets widgets, TLauncher& launcher,
                    const std::function<int(QDialog&)>& run_modal, QObject* parent = nullptr);

  // Connects BT_CfgDirBtn.
  void Bind();
  void SetLauncher(TLauncher& launcher) { launcher_ = &launcher; }

  TDirButtonSlots& DirButtonSlots() { return slots_; }

  void ReadDirButtons();
  // The same from a settings file read already.
  void ReadDirButtons(const TIniDocument& settings);
  void WriteDirButtons();
  void ArrangeDirButtons();
  void DirButtonClick(int k);
  void BT_CfgDirBtnClick();

 private:
  THost& host_;
  TDirBarWidgets widgets_;
  TLauncher* launcher_;
  const std::function<int(QDialog&)>& run_modal_;
  TDirButtonSlots slots_;
};

}  // namespace tevra
