// TFindDialog: the window's modeless find dialog. It keeps the text to find and the match-case
// option between uses; its Find Next button asks the owner to search (the owner decides where
// and how), and Find Previous the same backwards. The whole-word option and the direction choice
// exist but stay hidden and disabled: the search always runs downwards from the caret.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tevra {

class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFindDialog(QWidget* owner);

  QString FindText() const;
  void SetFindText(const QString& text);
  bool MatchCase() const;

  // Shows the dialog beside its owner (or brings it to the front) with the text selected.
  void Execute();

  // Run by the Find Next button and by Enter in the text field.
  std::function<void()> OnFind;
  // Run by the Find Previous button.
  std::function<void()> OnFindPrevious;
  // Run when the user types into the text field or changes the match-case option.
  std::function<void()> OnTextChanged;
  // Shows how many matches the text has in the document ("" for none said).
  void SetCount(const QString& text);

  QLineEdit* ED_FindText;
  QCheckBox* CHK_MatchCase;
  QCheckBox* CHK_WholeWord;  // hidden, disabled
  QGroupBox* GB_Direction;   // hidden, disabled
  QRadioButton* RD_Up;
  QRadioButton* RD_Down;
  QPushButton* BT_FindNext;
  QPushButton* BT_FindPrev;
  QLabel* LB_Count;
  QPushButton* BT_Close;

 protected:
  // The keyboard goes back to the document when the dialog closes (Esc or Close), also where
  // no window manager hands it back.
  void hideEvent(QHideEvent* event) override;
};

}  // namespace tevra
