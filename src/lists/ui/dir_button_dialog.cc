/*
 * Edits a caller's table of directory button slots in place, one slot at a time. A row of
 * checkable buttons picks the slot, and the fields below show its caption, file and local flag.
 * The "tag" property of BT_APPLY records which slot the fields belong to; Apply stores into that
 * slot, and choosing another button applies first and moves on only if that succeeded. Close
 * stores nothing further, so field texts not yet applied are dropped, while slots already applied
 * keep their new values.
 */
#include "lists/ui/dir_button_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "platform/host.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"

namespace tevra {

namespace {

// The designed frame adds four pixels on either side of the client area.
constexpr int kOuterWidth = TFM_DirBtn::kClientWidth + 8;

}  // namespace

TFM_DirBtn::TFM_DirBtn(THost& host, TDirButtonSlots& table, QWidget* parent)
    : QDialog(parent), host_(host), slots_(table) {
  setObjectName(QStringLiteral("TFM_DirBtn"));
  setWindowTitle(QStringLiteral("Directory Buttons Maintenace"));
  setModal(true);
  setFixedSize(kClientWidth, kClientHeight);

  PA_DIRBTN = Named(new QFrame(this), "PA_DIRBTN");
  PA_DIRBTN->setFrameShape(QFrame::StyledPanel);
  PA_DIRBTN->setFrameShadow(QFrame::Raised);
  PA_DIRBTN->setGeometry(0, 0, kClientWidth, 35);

  LB_Capt = Named(new QLabel(QStringLiteral("&Caption"), this), "LB_Capt");
  LB_Capt->setGeometry(10, 48, 70, 22);
  ED_Capt = Named(new QLineEdit(this), "ED_Capt");
  ED_Capt->setGeometry(84, 48, 220, 24);
  LB_Capt->setBuddy(ED_Capt);
  CHK_LOCAL = Named(new QCheckBox(QStringLiteral("In &Executable's Directory"), this), "CHK_LOCAL");
  CHK_LOCAL->setToolTip(
      QStringLiteral("If checked, always looking for the file in the program's running directory"));
  CHK_LOCAL->setGeometry(324, 48, 300, 24);

  LB_HTML = Named(new QLabel(QStringLiteral("&HTML File"), this), "LB_HTML");
  LB_HTML->setGeometry(10, 82, 70, 22);
  ED_HTML = Named(new QLineEdit(this), "ED_HTML");
  ED_HTML->setGeometry(84, 82, 440, 24);
  LB_HTML->setBuddy(ED_HTML);
  Button1 = Named(new QPushButton(QStringLiteral("&Browse"), this), "Button1");
  Button1->setGeometry(532, 81, 90, 26);

  BT_APPLY = Named(new QPushButton(QStringLiteral("&Apply"), this), "BT_APPLY");
  BT_APPLY->setGeometry(436, 120, 90, 28);
  BitBtn1 = Named(new QPushButton(QStringLiteral("&Close"), this), "BitBtn1");
  BitBtn1->setGeometry(532, 120, 90, 28);
  // Enter in a field neither applies nor closes.
  for (QPushButton* b : {Button1, BT_APPLY, BitBtn1}) b->setAutoDefault(false);

  connect(BT_APPLY, &QPushButton::clicked, this,
          [this] { host_.Guarded([this] { BT_ApplyClick(); }); });
  connect(Button1, &QPushButton::clicked, this,
          [this] { host_.Guarded([this] { Button1Click(); }); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

  // Comes last because it uses the panel, the three fields and BT_APPLY created above.
  FormCreate();
}

void TFM_DirBtn::FormCreate() {
  // Ten equal buttons share the width left after a margin of 15, with the fraction dropped, and
  // the mask keeps the result within 0 to 255. An outer width of 640 would give 625 / 10 = 62,
  // placing button 3 at 3 * 62 + 5 = 191.
  const int w = ((kOuterWidth - 15) / 10) & 0xFF;
  // Free slots must stay visible as buttons, so that they can be chosen and filled.
  QFont small = PA_DIRBTN->font();
  small.setPixelSize(11);
  PA_DIRBTN->setFont(small);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  for (int i = 0; i < kDirButtonCount; ++i) {
    auto* b = new QToolButton(PA_DIRBTN);
    b->setObjectName(QStringLiteral("DirBtn%1").arg(i));
    b->setGeometry(i * w + 5, 3, w, 25);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("tag", i);
    b->setText(Qs(slots_[static_cast<size_t>(i)].Caption));
    group_->addButton(b, i);
    // Clicking the button that is down already only carries the fields over, like Apply.
    connect(b, &QToolButton::clicked, this,
            [this, i] { host_.Guarded([this, i] { DirBtnClick(i); }); });
    DirBtns[static_cast<size_t>(i)] = b;
  }
  // setChecked does not send clicked, so DirBtnClick does not run here and cannot store the still
  // empty fields into slot 0.
  DirBtns[0]->setChecked(true);
  BT_APPLY->setProperty("tag", 0);
  ShowSlot(0);
}

// The checked button cannot serve for this: on a click the group has already switched to the new
// button while the fields still hold the old slot's texts.
int TFM_DirBtn::CurrentSlot() const {
  return BT_APPLY->property("tag").toInt();
}

// Overwrites the fields without storing them and leaves the tag alone, so the caller must apply
// first and set the tag to the same index.
void TFM_DirBtn::ShowSlot(int index) {
  const TDirButtonSlot& slot = slots_[static_cast<size_t>(index)];
  ED_Capt->setText(Qs(slot.Caption));
  ED_HTML->setText(Qs(slot.File));
  CHK_LOCAL->setChecked(slot.Local);
}

// Both texts are checked before the slot is touched, so a refusal returns false with all three of
// its values unchanged. The file is checked in the form DirButtonFile returns, which is also the
// form stored.
bool TFM_DirBtn::BT_ApplyClick() {
  const int c = CurrentSlot();
  const std::string caption = Std(ED_Capt->text());
  const bool local = CHK_LOCAL->isChecked();
  const std::string file = DirButtonFile(Std(ED_HTML->text()), local, Std(host_.ExeDir()));
  if (!StorableDirButtonField(caption) || !StorableDirButtonField(file)) {
    host_.Prompts().Message(this, TMsgType::Warning,
                            tr("The caption and the file of a directory button "
                               "cannot hold a comma (,) or a double quote (\")."),
                            TMsgButtons::Ok);
    return false;
  }
  TDirButtonSlot& slot = slots_[static_cast<size_t>(c)];
  slot.Caption = caption;
  slot.File = file;
  slot.Local = local;
  DirBtns[static_cast<size_t>(c)]->setText(ED_Capt->text());
  // The field shows what was stored: the bare name of a file in the program's folder.
  ED_HTML->setText(Qs(slot.File));
  return true;
}

void TFM_DirBtn::DirBtnClick(int tag) {
  if (!BT_ApplyClick()) {
    // The fields stay on the slot they belong to until they can be stored.
    DirBtns[static_cast<size_t>(CurrentSlot())]->setChecked(true);
    return;
  }
  // Reached only after the old slot was stored. With the fields on slot 2 and a click on button 5,
  // Apply has written slot 2, the tag becomes 5 and the fields are filled from slot 5.
  BT_APPLY->setProperty("tag", tag);
  DirBtns[static_cast<size_t>(tag)]->setChecked(true);
  ShowSlot(tag);
}

// Only fills the file field; the slot changes at the next Apply or change of button. The search
// starts in the folder of the present entry, if there is one, and a cancelled choice leaves the
// field as it was.
void TFM_DirBtn::Button1Click() {
  TFileDialogRequest request;
  const QString current = ED_HTML->text();
  request.file_name = current;
  if (!current.isEmpty()) request.start_dir = QFileInfo(current).absolutePath();
  request.filter = QStringLiteral("HTM Files|*.HTM|HTML Files|*.HTML|Programs|*.exe|All Files|*.*");
  request.default_suffix = QStringLiteral("HTM");
  if (const std::optional<QString> chosen = host_.Prompts().OpenFile(this, request))
    ED_HTML->setText(QFileInfo(*chosen).absoluteFilePath());
}

}  // namespace tevra
