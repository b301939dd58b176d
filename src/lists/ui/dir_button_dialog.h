// TFM_DirBtn, the maintenance dialog of the directory bar: ten radio buttons, one per slot, and
// the fields of the current slot (caption, file, "in the executable's directory"). Apply, or a
// click on another slot's button, stores the fields into the shared slot table.
#pragma once

#include <QDialog>
#include <array>

#include "lists/dir_buttons.h"

class QCheckBox;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tevra {

class THost;

class TFM_DirBtn : public QDialog {
  Q_OBJECT
 public:
  // Designed client size.
  static constexpr int kClientWidth = 632;
  static constexpr int kClientHeight = 156;

  TFM_DirBtn(THost& host, TDirButtonSlots& table, QWidget* parent = nullptr);

  // Stores the fields into the current slot. A comma or a double quote in the caption or the
  // file cannot be stored; the user is told and nothing changes (false).
  bool BT_ApplyClick();
  // Stores the fields as Apply does, then makes button `tag` current and shows its slot.
  void DirBtnClick(int tag);
  // The file chooser, started on the file field.
  void Button1Click();
  int CurrentSlot() const;

  QFrame* PA_DIRBTN;
  std::array<QToolButton*, kDirButtonCount> DirBtns{};
  QLabel* LB_Capt;
  QLineEdit* ED_Capt;
  QLabel* LB_HTML;
  QLineEdit* ED_HTML;
  QPushButton* Button1;
  QCheckBox* CHK_LOCAL;
  QPushButton* BT_APPLY;
  QPushButton* BitBtn1;

 private:
  void FormCreate();
  void ShowSlot(int index);

  THost& host_;
  TDirButtonSlots& slots_;
  QButtonGroup* group_ = nullptr;
};

}  // namespace tevra
