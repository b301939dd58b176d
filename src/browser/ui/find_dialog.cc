/*
 * Builds the find dialog and turns its signals into callbacks the owner sets, each skipped while
 * empty; it does no searching itself. Typing or switching the case option reports at once through
 * OnTextChanged, and the owner answers with SetCount. Execute shows the dialog ready for typing,
 * and hideEvent hands the keyboard back to the owner's window.
 */
#include "browser/ui/find_dialog.h"

#include "platform/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tevra {

TFindDialog::TFindDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FindDialog"));
  setWindowTitle(tr("Find"));
  setModal(false);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  auto* label = new QLabel(tr("Fi&nd what:"), this);
  ED_FindText = Named(new QLineEdit(this), "ED_FindText");
  ED_FindText->setMinimumWidth(220);
  label->setBuddy(ED_FindText);
  CHK_WholeWord = Named(new QCheckBox(tr("Match &whole word only"), this), "CHK_WholeWord");
  CHK_MatchCase = Named(new QCheckBox(tr("Match &case"), this), "CHK_MatchCase");
  GB_Direction = Named(new QGroupBox(tr("Direction"), this), "GB_Direction");
  RD_Up = Named(new QRadioButton(tr("&Up"), GB_Direction), "RD_Up");
  RD_Down = Named(new QRadioButton(tr("&Down"), GB_Direction), "RD_Down");
  auto* direction = new QHBoxLayout(GB_Direction);
  direction->addWidget(RD_Up);
  direction->addWidget(RD_Down);
  RD_Down->setChecked(true);
  for (QWidget* w : {static_cast<QWidget*>(CHK_WholeWord), static_cast<QWidget*>(GB_Direction)}) {
    w->setEnabled(false);
    w->hide();
  }

  BT_FindNext = Named(new QPushButton(tr("&Find Next"), this), "BT_FindNext");
  BT_FindNext->setDefault(true);
  BT_FindPrev = Named(new QPushButton(tr("Find &Previous"), this), "BT_FindPrev");
  // A dialog's push buttons are auto-default unless told otherwise and would take Enter while
  // focused; with this off here and on Close, Enter stays with Find Next.
  BT_FindPrev->setAutoDefault(false);
  LB_Count = Named(new QLabel(this), "LB_Count");
  BT_Close = Named(new QPushButton(tr("Close"), this), "BT_Close");
  BT_Close->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(ED_FindText, 0, 1);
  grid->addWidget(BT_FindNext, 0, 2);
  grid->addWidget(CHK_MatchCase, 1, 0);
  grid->addWidget(LB_Count, 1, 1);
  grid->addWidget(BT_FindPrev, 1, 2);
  grid->addWidget(BT_Close, 2, 2);
  grid->addWidget(CHK_WholeWord, 3, 0, 1, 2);
  grid->addWidget(GB_Direction, 4, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(BT_FindNext, &QPushButton::clicked, this, [this] {
    if (OnFind) OnFind();
  });
  connect(BT_FindPrev, &QPushButton::clicked, this, [this] {
    if (OnFindPrevious) OnFindPrevious();
  });
  const auto changed = [this] {
    if (OnTextChanged) OnTextChanged();
  };
  // `textEdited` fires for the user's edits but not for setText, so SetFindText does not run
  // OnTextChanged and leaves the present marks alone.
  connect(ED_FindText, &QLineEdit::textEdited, this, changed);
  connect(CHK_MatchCase, &QCheckBox::toggled, this, changed);
  connect(BT_Close, &QPushButton::clicked, this, &QDialog::close);
}

QString TFindDialog::FindText() const {
  return ED_FindText->text();
}

void TFindDialog::SetFindText(const QString& text) {
  ED_FindText->setText(text);
}

void TFindDialog::SetCount(const QString& text) {
  LB_Count->setText(text);
}

bool TFindDialog::MatchCase() const {
  return CHK_MatchCase->isChecked();
}

void TFindDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QWidget* active = QApplication::activeWindow();
  // Activates the owner only if no other window of the application has become active, so a window
  // the user switched to keeps the keyboard.
  if (owner && owner->isVisible() && (!active || active == this)) owner->activateWindow();
}

void TFindDialog::Execute() {
  if (!isVisible()) {
    if (QWidget* owner = parentWidget()) {
      // Beside the owner's top right corner, where it hides the least of the document.
      const QRect frame = owner->window()->frameGeometry();
      // The width is needed for the position, so the size is settled first. With frame.right()
      // 1000, frame.top() 50 and a width of 360, the dialog goes to x 616, y 140. One already open
      // is not moved.
      adjustSize();
      move(frame.right() - width() - 24, frame.top() + 90);
    }
    show();
  }
  raise();
  activateWindow();
  ED_FindText->setFocus();
  ED_FindText->selectAll();
}

}  // namespace tevra
