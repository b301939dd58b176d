/*
 * Lets the user edit the search defaults in a modal dialog and carries the accepted values to the
 * settings file, the search page and the results file. The menu handler runs SearchDefaultsDialog,
 * which fills the dialog from the held values, runs it, and copies the fields back only when it
 * ends with Accepted. Until then the edits live in the widgets alone; Settings() lays them over
 * the copy that Fill kept, so Fill has to run first. After acceptance the handler saves, applies,
 * then places the results file, and reports a failed save last.
 */
#include "search/ui/search_prefs_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "core/routines.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "search/ui/search_page.h"

namespace tevra {

namespace {

constexpr int kBannerMaxLength = 255;

// The buddy gives the caption's "&" shortcut its target: the one in "&Heading" moves the focus to
// the heading field. A caption without "&", such as "File Type", gets no shortcut.
QLabel* BuddyLabel(const QString& caption, QWidget* buddy, const char* name, QWidget* parent) {
  auto* label = Named(new QLabel(caption, parent), name);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Creates the widgets first, then the layout, the tab chain and the click handlers, and takes the
// size last, when the layout can compute its hint. The widgets are children of the dialog, which
// deletes them. The order of creation matters: Qt's default tab chain follows it, and the
// setTabOrder calls below only correct the places where it differs from the rows.
TFM_SrhDefault::TFM_SrhDefault(TPrompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("TFM_SrhDefault"));
  setWindowTitle(QStringLiteral("Search Engine Defaults"));
  // CustomizeWindowHint drops the default title bar set, so just the title and the close button
  // listed here are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  ED_ResultFile = Named(new QLineEdit(this), "ED_ResultFile");
  LB_ResultFile =
      BuddyLabel(QStringLiteral("&Result file location"), ED_ResultFile, "LB_ResultFile", this);
  BT_WEB = Named(new QToolButton(this), "BT_WEB");
  BT_WEB->setIcon(QIcon::fromTheme(QStringLiteral("document-open"),
                                   style()->standardIcon(QStyle::SP_DialogOpenButton)));
  BT_WEB->setToolTip(tr("Choose the results file"));
  BT_WEB->setAccessibleName(BT_WEB->toolTip());
  BT_WEB->setAutoRaise(true);
  BT_WEB->setFocusPolicy(Qt::NoFocus);
  CHK_LOCALRF =
      Named(new QCheckBox(QStringLiteral("In &Executable's Directory"), this), "CHK_LOCALRF");
  CHK_LOCALRF->setToolTip(
      QStringLiteral("If checked, always looking for the file in the program's running directory"));
  CHK_TEMP =
      Named(new QCheckBox(QStringLiteral("In Windows Temporary Directory"), this), "CHK_TEMP");
  CHK_TEMP->setToolTip(
      QStringLiteral("If checked, stores result file under Windows default temporary directory"));

  ED_Header = Named(new QLineEdit(this), "ED_Header");
  LB_Header = BuddyLabel(QStringLiteral("&Heading"), ED_Header, "LB_Header", this);
  ED_SubHeader = Named(new QLineEdit(this), "ED_SubHeader");
  LB_SubHeader = BuddyLabel(QStringLiteral("&SubHeading"), ED_SubHeader, "LB_SubHeader", this);
  ED_StartCpt = Named(new QLineEdit(this), "ED_StartCpt");
  ED_StartCpt->setFixedWidth(160);
  LB_StartCpt =
      BuddyLabel(QStringLiteral("Start &Button Caption"), ED_StartCpt, "LB_StartCpt", this);

  ED_FileType = Named(new QLineEdit(this), "ED_FileType");
  LB_FileType = BuddyLabel(QStringLiteral("File Type"), ED_FileType, "LB_FileType", this);
  CHK_HIDEFT = Named(new QCheckBox(QStringLiteral("Hide"), this), "CHK_HIDEFT");

  DirTreeLimit = Named(new QLineEdit(this), "DirTreeLimit");
  DirTreeLimit->setToolTip(QStringLiteral("Limit Search to this directory branch"));
  LB_Directory =
      BuddyLabel(QStringLiteral("Limit to Directory"), DirTreeLimit, "LB_Directory", this);
  SpeedButton1 = Named(new QToolButton(this), "SpeedButton1");
  SpeedButton1->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"),
                                         style()->standardIcon(QStyle::SP_DirOpenIcon)));
  SpeedButton1->setToolTip(QStringLiteral("Click here to select a directory to search"));
  SpeedButton1->setAccessibleName(tr("Select a directory to search"));
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  CHK_SubDir = Named(new QCheckBox(QStringLiteral("Include Sub Directories"), this), "CHK_SubDir");
  CHK_SubDir->setToolTip(QStringLiteral("Check to have search include all sub-directories"));
  CHK_DirRO = Named(new QCheckBox(QStringLiteral("Read Only"), this), "CHK_DirRO");
  CHK_HIDEDIR = Named(new QCheckBox(QStringLiteral("Hide"), this), "CHK_HIDEDIR");
  CHK_HIDEADV =
      Named(new QCheckBox(QStringLiteral("Hide Advance Search Options"), this), "CHK_HIDEADV");

  CHK_AnyEncoding =
      Named(new QCheckBox(tr("&Accented letters in every encoding and as entities"), this),
            "CHK_AnyEncoding");
  CHK_AnyEncoding->setToolTip(
      tr("If checked, a keyword's accented letters are also found in Windows-1252 "
         "documents and written as HTML entities (&eacute;, &#233;), in either case "
         "unless the search is case sensitive"));
  CHK_VisibleText =
      Named(new QCheckBox(tr("&Visible text only (skip tags, comments and scripts)"), this),
            "CHK_VisibleText");
  CHK_VisibleText->setToolTip(
      tr("If checked, HTML documents are searched in the text a reader sees: words "
         "inside tags, comments, scripts and styles are not found, and a phrase is "
         "found across tags and line breaks"));

  CB_Summary = Named(new QComboBox(this), "CB_Summary");
  // The positions carry the meaning, not the translated texts: Fill and Settings() treat index 1
  // as SummaryAroundHit, and index 1 of CB_Order as RelevanceOrder. Moving an entry means changing
  // both methods.
  CB_Summary->addItems({tr("beginning of the document"), tr("text around the first hit")});
  CB_Summary->setToolTip(
      tr("What each result's summary shows: the document's first text, or the text around the "
         "first place the keywords occur, with them in bold"));
  CB_Order = Named(new QComboBox(this), "CB_Order");
  CB_Order->addItems({tr("path"), tr("relevance")});
  CB_Order->setToolTip(
      tr("Relevance: documents whose title holds a keyword first, then those with the most hits"));

  ED_Banner = Named(new QLineEdit(this), "ED_Banner");
  ED_Banner->setMaxLength(kBannerMaxLength);
  LB_Banner = BuddyLabel(
      QStringLiteral("Message displays on top of search results screen (understands HTML)"),
      ED_Banner, "LB_Banner", this);

  CHK_UseIndex = Named(new QCheckBox(tr("Use an &index for large trees"), this), "CHK_UseIndex");
  CHK_UseIndex->setToolTip(
      tr("Repeated searches read only the files that may hold the keywords. Build the index "
         "with Options > Build Index; results are the same as without it."));
  ED_IndexFolder = Named(new QLineEdit(this), "ED_IndexFolder");
  ED_IndexFolder->setPlaceholderText(tr("Index folder (empty: the user's cache folder)"));
  ED_IndexFolder->setAccessibleName(tr("Index folder"));
  BT_IndexFolder = Named(new QToolButton(this), "BT_IndexFolder");
  // Borrows the icon of SpeedButton1, which therefore has to be created earlier.
  BT_IndexFolder->setIcon(SpeedButton1->icon());
  BT_IndexFolder->setToolTip(tr("Click here to select the folder for indexes"));
  BT_IndexFolder->setAccessibleName(tr("Select the index folder"));
  BT_IndexFolder->setAutoRaise(true);
  BT_IndexFolder->setFocusPolicy(Qt::NoFocus);
  // toggled also fires when code changes the box, but not when setChecked leaves its state as it
  // was; Fill therefore sets the enabled state itself as well.
  connect(CHK_UseIndex, &QCheckBox::toggled, ED_IndexFolder, &QWidget::setEnabled);
  connect(CHK_UseIndex, &QCheckBox::toggled, BT_IndexFolder, &QWidget::setEnabled);

  Button2 = Named(new QPushButton(QStringLiteral("&OK"), this), "Button2");
  Button2->setDefault(true);
  Button3 = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Button3");

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  // The last item of a row advances `row` with row++, and the items before it use plain `row`. A
  // widget added at the end of a row has to take over the increment.
  int row = 0;
  grid->addWidget(LB_ResultFile, row++, 0, 1, 3);
  {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(ED_ResultFile, 1);
    line->addWidget(BT_WEB);
    grid->addLayout(line, row++, 0, 1, 3);
  }
  {
    auto* line = new QHBoxLayout;
    line->addWidget(CHK_LOCALRF);
    line->addSpacing(16);
    line->addWidget(CHK_TEMP);
    line->addStretch(1);
    grid->addLayout(line, row++, 0, 1, 3);
  }
  grid->addItem(new QSpacerItem(0, 6), row++, 0);
  grid->addWidget(LB_Header, row, 0);
  grid->addWidget(ED_Header, row++, 1, 1, 2);
  grid->addWidget(LB_SubHeader, row, 0);
  grid->addWidget(ED_SubHeader, row++, 1, 1, 2);
  grid->addWidget(LB_StartCpt, row, 0);
  grid->addWidget(ED_StartCpt, row++, 1, Qt::AlignLeft);
  grid->addWidget(LB_FileType, row, 0);
  grid->addWidget(ED_FileType, row, 1);
  grid->addWidget(CHK_HIDEFT, row++, 2);
  grid->addWidget(LB_Directory, row, 0);
  {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(DirTreeLimit, 1);
    line->addWidget(SpeedButton1);
    grid->addLayout(line, row, 1);
  }
  grid->addWidget(CHK_HIDEDIR, row++, 2);
  {
    auto* line = new QHBoxLayout;
    line->addWidget(CHK_SubDir);
    line->addSpacing(16);
    line->addWidget(CHK_DirRO);
    line->addStretch(1);
    grid->addLayout(line, row++, 1, 1, 2);
  }
  grid->addWidget(CHK_HIDEADV, row++, 0, 1, 3);
  grid->addItem(new QSpacerItem(0, 6), row++, 0);
  grid->addWidget(CHK_AnyEncoding, row++, 0, 1, 3);
  grid->addWidget(CHK_VisibleText, row++, 0, 1, 3);
  {
    auto* line = new QHBoxLayout;
    auto* summary_label = new QLabel(QStringLiteral("S&ummary:"), this);
    summary_label->setBuddy(CB_Summary);
    auto* order_label = new QLabel(tr("&Order results by:"), this);
    order_label->setBuddy(CB_Order);
    // The summary's label stands in the label column, its choice under the fields above.
    grid->addWidget(summary_label, row, 0);
    line->addWidget(CB_Summary);
    line->addSpacing(16);
    line->addWidget(order_label);
    line->addWidget(CB_Order);
    line->addStretch(1);
    grid->addLayout(line, row++, 1, 1, 2);
  }
  {
    auto* line = new QHBoxLayout;
    line->addWidget(CHK_UseIndex);
    line->addWidget(ED_IndexFolder, 1);
    line->addWidget(BT_IndexFolder);
    grid->addLayout(line, row++, 0, 1, 3);
  }
  grid->addItem(new QSpacerItem(0, 6), row++, 0);
  grid->addWidget(LB_Banner, row++, 0, 1, 3);
  grid->addWidget(ED_Banner, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->addLayout(grid);
  column->addSpacing(8);
  column->addLayout(buttons);

  // Tab goes row by row, as the rows read: "Hide" after the directory, the index before the
  // banner below it.
  setTabOrder(DirTreeLimit, CHK_HIDEDIR);
  // Each call puts its second widget right after its first, so the pairs run front to back: after
  // these two the chain is DirTreeLimit, CHK_HIDEDIR, CHK_SubDir, CHK_DirRO.
  setTabOrder(CHK_HIDEDIR, CHK_SubDir);
  setTabOrder(CB_Order, CHK_UseIndex);
  setTabOrder(CHK_UseIndex, ED_IndexFolder);
  setTabOrder(ED_IndexFolder, ED_Banner);

  // clicked, unlike toggled, is emitted for the user's clicks and not for setChecked. Fill can
  // thus tick a placement box without the handler cutting the path in ED_ResultFile, and one
  // handler can untick the other box without starting its handler.
  connect(CHK_LOCALRF, &QCheckBox::clicked, this, &TFM_SrhDefault::CHK_LOCALRFClick);
  connect(CHK_TEMP, &QCheckBox::clicked, this, &TFM_SrhDefault::CHK_TEMPClick);
  connect(BT_WEB, &QToolButton::clicked, this, &TFM_SrhDefault::BT_WEBClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFM_SrhDefault::SpeedButton1Click);
  connect(BT_IndexFolder, &QToolButton::clicked, this, &TFM_SrhDefault::BT_IndexFolderClick);
  connect(Button2, &QPushButton::clicked, this, &TFM_SrhDefault::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFM_SrhDefault::Button3Click);

  // A fixed-size dialog in the middle of the screen.
  setFixedSize(std::max(540, column->sizeHint().width()), column->sizeHint().height());
  // The parent's screen is preferred, so the dialog opens on the parent's monitor; with no screen
  // it is not moved. rect() already has the fixed size. With 1920x1040 available from (0, 0) and a
  // dialog of 540x600, the centres are (959, 519) and (269, 299), which puts the corner at (690,
  // 220).
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TFM_SrhDefault::Fill(const std::string& result_file, const TSearchSettings& s) {
  // Kept whole so that a member without a widget here comes back unchanged from Settings().
  filled_ = s;
  ED_ResultFile->setText(Qs(result_file));
  // LocalRF 2 ticks this box and 3 the next one; another value leaves both clear, which Settings()
  // reads back as 1.
  CHK_LOCALRF->setChecked(s.LocalRF == 2);
  CHK_TEMP->setChecked(s.LocalRF == 3);
  ED_Header->setText(Qs(s.Heading));
  ED_SubHeader->setText(Qs(s.SubHeading));
  ED_StartCpt->setText(Qs(s.StartCpt));
  ED_FileType->setText(Qs(s.FileType));
  CHK_HIDEFT->setChecked(s.HideFT);
  DirTreeLimit->setText(Qs(s.Directory));
  CHK_SubDir->setChecked(s.IncludeSub);
  CHK_DirRO->setChecked(s.DIR_RO);
  CHK_HIDEDIR->setChecked(s.HideDir);
  CHK_HIDEADV->setChecked(s.HideAdv);
  CHK_AnyEncoding->setChecked(s.AnyEncoding);
  CHK_VisibleText->setChecked(s.VisibleTextOnly);
  CB_Summary->setCurrentIndex(s.SummaryAroundHit ? 1 : 0);
  CB_Order->setCurrentIndex(s.RelevanceOrder ? 1 : 0);
  CHK_UseIndex->setChecked(s.UseIndex);
  ED_IndexFolder->setText(Qs(s.IndexFolder));
  // Needed when UseIndex is false on the first Fill: the box was already clear, so toggled is not
  // emitted and the field would stay enabled.
  ED_IndexFolder->setEnabled(s.UseIndex);
  BT_IndexFolder->setEnabled(s.UseIndex);
  // The limit holds for typing only: a longer banner from the settings file is shown whole, so
  // confirming the dialog for another change does not cut it.
  const QString banner = Qs(s.SrhBanner);
  // Has to come before setText, which cuts text to the limit. A banner of 300 characters raises
  // the limit to 300, one of 40 leaves it at 255.
  ED_Banner->setMaxLength(std::max<int>(kBannerMaxLength, static_cast<int>(banner.size())));
  ED_Banner->setText(banner);
  // Long texts show their beginning.
  for (QLineEdit* edit :
       {ED_ResultFile, ED_Header, ED_SubHeader, ED_StartCpt, ED_FileType, DirTreeLimit, ED_Banner})
    edit->setCursorPosition(0);
}

// Gives the text as it stands in the field, before any placement; the click handlers build on it
// too.
std::string TFM_SrhDefault::ResultFileText() const {
  return Std(ED_ResultFile->text());
}

TSearchSettings TFM_SrhDefault::Settings() const {
  TSearchSettings s = filled_;
  s.Heading = Std(ED_Header->text());
  s.SubHeading = Std(ED_SubHeader->text());
  s.StartCpt = Std(ED_StartCpt->text());
  s.FileType = Std(ED_FileType->text());
  s.Directory = Std(DirTreeLimit->text());
  s.Result_File = ResultFileText();
  s.SrhBanner = Std(ED_Banner->text());
  // The first box would win if both were ticked, though each click handler unticks the other.
  // Neither ticked gives 1.
  s.LocalRF = CHK_LOCALRF->isChecked() ? 2 : CHK_TEMP->isChecked() ? 3 : 1;
  s.IncludeSub = CHK_SubDir->isChecked();
  s.HideDir = CHK_HIDEDIR->isChecked();
  s.DIR_RO = CHK_DirRO->isChecked();
  s.HideFT = CHK_HIDEFT->isChecked();
  s.HideAdv = CHK_HIDEADV->isChecked();
  s.AnyEncoding = CHK_AnyEncoding->isChecked();
  s.VisibleTextOnly = CHK_VisibleText->isChecked();
  s.SummaryAroundHit = CB_Summary->currentIndex() == 1;
  s.RelevanceOrder = CB_Order->currentIndex() == 1;
  s.UseIndex = CHK_UseIndex->isChecked();
  s.IndexFolder = Std(ED_IndexFolder->text());
  return s;
}

// A ticked box takes over the choice of folder, so the other box is cleared and the path is
// reduced to its file name. Unticking returns at once: the folder cut off earlier is not restored,
// and LocalRF reads as 1.
void TFM_SrhDefault::CHK_LOCALRFClick() {
  if (!CHK_LOCALRF->isChecked()) return;
  CHK_TEMP->setChecked(false);
  ED_ResultFile->setText(Qs(FileNamePart(ResultFileText())));
}

// The same exchange in the other direction, so ticking one box after the other leaves the latest
// ticked.
void TFM_SrhDefault::CHK_TEMPClick() {
  if (!CHK_TEMP->isChecked()) return;
  CHK_LOCALRF->setChecked(false);
  ED_ResultFile->setText(Qs(FileNamePart(ResultFileText())));
}

void TFM_SrhDefault::BT_WEBClick() {
  // The chooser accepts a name that does not exist yet: the results file is often written only
  // by the next search.
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open");
  request.start_dir = Qs(DirectoryPart(ResultFileText()));
  request.file_name = ED_ResultFile->text();
  request.filter = QStringLiteral("HTML Files|*.htm");
  // Without a chosen name the field keeps its text.
  if (const std::optional<QString> chosen = prompts_.SaveFile(this, request))
    ED_ResultFile->setText(*chosen);
}

// Serves both folder buttons. Only an empty field falls back to the home folder; other text is
// handed on without a look at whether the folder exists. When the prompt returns no value the
// field is left alone.
void TFM_SrhDefault::ChooseFolderInto(QLineEdit* field, const QString& caption) {
  QString start = field->text();
  if (start.isEmpty()) start = Qs(HomeDir());
  if (const std::optional<QString> chosen = prompts_.ChooseDirectory(this, caption, start))
    field->setText(*chosen);
}

void TFM_SrhDefault::SpeedButton1Click() {
  ChooseFolderInto(DirTreeLimit, tr("Select Directory"));
}

void TFM_SrhDefault::BT_IndexFolderClick() {
  ChooseFolderInto(ED_IndexFolder, tr("Select the Index Folder"));
}

// Only ends the modal run with the code SearchDefaultsDialog tests for; no field is checked or
// stored here.
void TFM_SrhDefault::Button2Click() {
  done(QDialog::Accepted);
}

void TFM_SrhDefault::Button3Click() {
  done(QDialog::Rejected);
}

// The dialog lives on the stack, so it is destroyed on return even when it has a parent, and its
// fields are read before that. Both outputs are written only after acceptance.
bool SearchDefaultsDialog(QWidget* parent, TPrompts& prompts,
                          const std::function<int(QDialog&)>& run_modal, std::string& result_file,
                          TSearchSettings& settings) {
  TFM_SrhDefault dialog(prompts, parent);
  dialog.Fill(result_file, settings);
  // An empty run_modal is allowed and means the dialog's own exec().
  const int result = run_modal ? run_modal(dialog) : dialog.exec();
  // Closing the window or pressing Esc counts as a rejection in QDialog and ends here too.
  if (result != QDialog::Accepted) return false;
  result_file = dialog.ResultFileText();
  settings = dialog.Settings();
  return true;
}

// Loads the document first and then sets the keys of kSearchSettingKeys in it, so the change
// starts from the file's present content. Commit is reached only when neither earlier step throws.
void WriteSearchDefaults(const std::string& settings_file, const TSearchSettings& s) {
  TIniDocument ini = TIniDocument::Load(settings_file);
  WriteIniKeys(ini, kSearchSettingKeys, s);
  ini.Commit();
}

// Keeps references to the host, the page, the settings and the file name, so these must outlive
// the controller; edits go straight into the owner's objects.
TSearchPrefsController::TSearchPrefsController(THost& host, TSearchPage& page,
                                               TSearchSettings& settings, std::string& result_file,
                                               std::function<int(QDialog&)> run_modal)
    : host_(host),
      page_(page),
      settings_(settings),
      result_file_(result_file),
      run_modal_(std::move(run_modal)) {}

// When the dialog is not accepted, nothing is written, applied or placed. On acceptance settings_
// and result_file_ already hold the new values before the first step below.
void TSearchPrefsController::MNU_SrhDefClick() {
  if (!SearchDefaultsDialog(host_.MainWindow(), host_.Prompts(), run_modal_, result_file_,
                            settings_))
    return;
  // Holds a failed save until the end. Letting it escape at once would skip the two steps after it
  // and leave the page on the old settings while settings_ has the new ones.
  std::exception_ptr write_failure;
  try {
    WriteSearchDefaults(Std(host_.SettingsFile()), settings_);
  } catch (...) {
    write_failure = std::current_exception();
  }
  page_.ApplySearchSettings(settings_);
  // Replaces the typed path with the placed one, using the LocalRF just chosen; it must follow the
  // dialog, which overwrote result_file_ with the plain field text.
  result_file_ = PlaceResultFile(result_file_, settings_.LocalRF, Std(host_.ExeDir()));
  if (write_failure) std::rethrow_exception(write_failure);
}

}  // namespace tevra
