/*
 * Builds the home page dialog and runs it on the caller's values. ShowHomeDialog copies the values
 * into the widgets, hands the dialog to run_modal and copies them back only after OK. The dialog
 * itself stores no settings; its widgets are the only state, which is why they are read before it
 * goes out of scope.
 */
#include "browser/ui/home_page_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/prompts.h"
#include "platform/qt_text.h"

namespace tevra {

// Label and pattern alternate, separated by "|".
const char* const TFM_HomePage::kHomeFilter = "HTM Files|*.HTM|HTML Files|*.HTML|All Files|*.*";

TFM_HomePage::TFM_HomePage(TPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("TFM_HomePage"));
  setWindowTitle(QStringLiteral("Home Page"));
  // CustomizeWindowHint drops the default title bar buttons, so the title and the close button are
  // asked for explicitly.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  Label1 = Named(new QLabel(QStringLiteral("Start program with"), this), "Label1");
  RadioButton1 = Named(new QRadioButton(QStringLiteral("Blank Page"), this), "RadioButton1");
  RD_ShowHome = Named(new QRadioButton(QStringLiteral("Home Page"), this), "RD_ShowHome");
  RD_TEVS = Named(new QRadioButton(QStringLiteral("Local Search Engine"), this), "RD_TEVS");
  // Radio buttons with the same parent exclude one another, so checking another one later clears
  // this.
  RadioButton1->setChecked(true);
  // Stays hidden until ShowHomeDialog makes it visible.
  RD_TEVS->hide();
  Label2 = Named(new QLabel(QStringLiteral("Home Page Location"), this), "Label2");
  ED_HomeURl = Named(new QLineEdit(this), "ED_HomeURl");
  ED_HomeURl->setMinimumWidth(320);
  Button1 = Named(new QPushButton(QStringLiteral("Browse"), this), "Button1");
  // A push button in a dialog would otherwise become the default button while it has the focus; OK
  // is to keep that role.
  Button1->setAutoDefault(false);
  CHK_GoBack = Named(new QCheckBox(QStringLiteral("Load Home Page after"), this), "CHK_GoBack");
  ED_IdleSec = Named(new QSpinBox(this), "ED_IdleSec");
  ED_IdleSec->setRange(kMinIdleSec, kMaxIdleSec);
  ED_IdleSec->setValue(5);
  // Matches the unchecked CHK_GoBack; CHK_GoBackClick switches it from then on.
  ED_IdleSec->setEnabled(false);
  Label4 = Named(new QLabel(QStringLiteral("Seconds idle time"), this), "Label4");
  Button2 = Named(new QPushButton(QStringLiteral("OK"), this), "Button2");
  Button2->setDefault(true);
  Button3 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
  Button3->setAutoDefault(false);

  auto* column = new QVBoxLayout(this);
  // Ties the dialog to its size hint, so the user cannot resize it and it grows when RD_TEVS
  // appears.
  column->setSizeConstraint(QLayout::SetFixedSize);
  column->addWidget(Label1);
  auto* start = new QHBoxLayout;
  start->setContentsMargins(12, 0, 0, 0);
  start->addWidget(RadioButton1);
  start->addWidget(RD_ShowHome);
  start->addWidget(RD_TEVS);
  start->addStretch(1);
  column->addLayout(start);
  column->addSpacing(8);
  column->addWidget(Label2);
  auto* location = new QHBoxLayout;
  location->addWidget(ED_HomeURl, 1);
  location->addWidget(Button1);
  column->addLayout(location);
  column->addSpacing(8);
  auto* idle = new QHBoxLayout;
  idle->addWidget(CHK_GoBack);
  idle->addWidget(ED_IdleSec);
  idle->addWidget(Label4);
  idle->addStretch(1);
  column->addLayout(idle);
  column->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  column->addLayout(buttons);

  // Each call puts the second widget right after the first, so the calls must run in chain order.
  setTabOrder(ED_HomeURl, Button1);
  setTabOrder(Button1, CHK_GoBack);
  setTabOrder(CHK_GoBack, ED_IdleSec);
  setTabOrder(ED_IdleSec, Button2);
  setTabOrder(Button2, Button3);
  setTabOrder(Button3, RadioButton1);
  ED_HomeURl->setFocus();

  connect(Button1, &QPushButton::clicked, this, &TFM_HomePage::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFM_HomePage::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFM_HomePage::Button3Click);
  connect(CHK_GoBack, &QCheckBox::toggled, this, &TFM_HomePage::CHK_GoBackClick);
}

void TFM_HomePage::CHK_GoBackClick() {
  ED_IdleSec->setEnabled(CHK_GoBack->isChecked());
}

// The typed text is offered as the starting name. Cancelling, or an empty choice, leaves the field
// alone; a chosen file is entered with its absolute path.
void TFM_HomePage::Button1Click() {
  TFileDialogRequest request;
  request.file_name = ED_HomeURl->text();
  request.filter = QString::fromLatin1(kHomeFilter);
  request.default_suffix = QStringLiteral("HTM");
  if (const std::optional<QString> chosen = prompts_.OpenFile(this, request);
      chosen && !chosen->isEmpty())
    ED_HomeURl->setText(QFileInfo(*chosen).absoluteFilePath());
}

void TFM_HomePage::Button2Click() {
  accept();
}

void TFM_HomePage::Button3Click() {
  reject();
}

bool ShowHomeDialog(bool& LoadHome, bool& ShowTEVS, bool& GoBack, std::uint16_t& IdleSec,
                    std::string& HomePage, TPrompts& prompts, QWidget* parent,
                    const std::function<int(QDialog&)>& run_modal) {
  TFM_HomePage dialog(prompts, parent);
  if (LoadHome) dialog.RD_ShowHome->setChecked(true);
  // Comes second, so it wins if both flags are set. With neither set, the constructor's Blank Page
  // stays checked.
  if (ShowTEVS) dialog.RD_TEVS->setChecked(true);
  dialog.ED_HomeURl->setText(QString::fromStdString(HomePage));
  dialog.CHK_GoBack->setChecked(GoBack);
  // Called by hand because toggled fires only on a change: with GoBack false the box does not
  // change and no signal comes.
  dialog.CHK_GoBackClick();
  // A stored 3 becomes 5 and a stored 90 becomes 65.
  dialog.ED_IdleSec->setValue(
      std::clamp<int>(IdleSec, TFM_HomePage::kMinIdleSec, TFM_HomePage::kMaxIdleSec));
  // Must precede adjustSize, so that the button counts in the size used for centring.
  dialog.RD_TEVS->setVisible(true);
  dialog.adjustSize();
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Centres on the screen's usable area, not on the parent: an area of 1920 by 1040 at the origin
  // and a dialog of 400 by 200 give (959, 519) - (199, 99) = (760, 420).
  if (screen) dialog.move(screen->availableGeometry().center() - dialog.rect().center());
  dialog.ED_HomeURl->setFocus();

  // run_modal must block until the dialog is finished, since the results are read straight after
  // it. Any result but Accepted returns before the first value is written.
  if (run_modal(dialog) != QDialog::Accepted) return false;
  // Takes over digits typed into the spin box but not yet committed.
  dialog.ED_IdleSec->interpretText();
  LoadHome = dialog.RD_ShowHome->isChecked();
  ShowTEVS = dialog.RD_TEVS->isChecked();
  GoBack = dialog.CHK_GoBack->isChecked();
  IdleSec = static_cast<std::uint16_t>(dialog.ED_IdleSec->value());
  HomePage = dialog.ED_HomeURl->text().toStdString();
  return true;
}

}  // namespace tevra
