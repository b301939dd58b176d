/*
 * Builds the controls of the search page and stacks them in panels: keywords, directory and file
 * pattern, advanced options, progress, and a message pane that takes the height left over. The
 * constructor makes everything once with start values and leaves the keyword panel hidden;
 * ApplySearchSettings must follow, as it puts the held settings on the page and shows that panel.
 * Keys that no control used end in keyPressEvent, which presses Start or STOP. The result list is
 * a view over a small model of plain texts, whose insertions rely on the lines already being in
 * order.
 */
#include "search/ui/search_page.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "core/routines.h"
#include "platform/elided_text.h"
#include "platform/qt_text.h"
#include "search/result_order.h"
#include "viewer/ui/html_viewer.h"

namespace tevra {

namespace {

// A long Start caption is cut to this width rather than pushing the keyword field away.
constexpr int kStartButtonMaxWidth = 200;

// The order of the result list. Insert searches by it, so lines that reach the model by another
// way must follow it too.
bool ListLess(const QString& a, const QString& b) {
  return ResultOrderLess(a.toStdString(), b.toStdString());
}

QFont HeadingFont(const QFont& base) {
  QFont f = base;
  // Pixels, not points, as with the fixed heights of the panels: the size does not follow the
  // point size of the base font.
  f.setPixelSize(24);
  f.setBold(true);
  return f;
}

// The positions matter: the constructor picks its start values by index, 4 for "<=" and 0 for "=".
QStringList CompItems() {
  return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
          QStringLiteral("<=")};
}

QFrame* Panel(QWidget* parent, const char* name, int height) {
  auto* p = Named(new QFrame(parent), name);
  p->setFrameShape(QFrame::StyledPanel);
  p->setFrameShadow(QFrame::Raised);
  // With its height fixed, a panel does not grow with the window; the spare height is left to the
  // message pane.
  p->setFixedHeight(height);
  return p;
}

}  // namespace

// Holds the lines, in ListLess order, as one flat column. Each change is bracketed by the model's
// begin and end calls, without which the view would keep stale rows and indexes.
class TSortedListBox::TModel : public QAbstractListModel {
 public:
  explicit TModel(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // Qt also asks for the children of a row; in a flat list a row has none, so only the invalid
    // root index gets the line count.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return lines_[index.row()];
    return {};
  }

  void Insert(const QString& line) {
    // upper_bound finds the place after any equal lines, so duplicates are kept and stand in the
    // order they were added. With "a.htm", "c.htm", "d.htm" in the list, another "c.htm" goes to
    // row 2.
    const auto at = std::upper_bound(lines_.begin(), lines_.end(), line, ListLess);
    const int row = static_cast<int>(at - lines_.begin());
    // Must come before the list changes. First and last row are both inclusive, so giving the same
    // row twice announces one line.
    beginInsertRows(QModelIndex(), row, row);
    lines_.insert(row, line);
    endInsertRows();
  }
  void Replace(QStringList lines) {
    // One reset stands for the whole change, instead of a notice for each line. The view drops its
    // selection and current row with it.
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  }
  const QStringList& Lines() const { return lines_; }

 private:
  QStringList lines_;
};

// setModel does not take ownership; the model is freed because the list box is its QObject parent.
TSortedListBox::TSortedListBox(QWidget* parent) : QListView(parent), model_(new TModel(this)) {
  setModel(model_);
  setUniformItemSizes(true);  // rows of one font: the view need not measure each
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TSortedListBox::addItem(const QString& line) {
  model_->Insert(line);
}

void TSortedListBox::addItems(const QStringList& lines) {
  for (const QString& line : lines) addItem(line);
}

// Into an empty list the lines go as they are, neither sorted nor checked, so the caller answers
// for their order; a wrong one would mislead the binary search of later insertions. If the list
// already has lines, each new one is placed on its own, and then the order given does not matter.
void TSortedListBox::FillInOrder(const QStringList& lines) {
  if (model_->Lines().isEmpty()) {
    model_->Replace(lines);
  } else {
    addItems(lines);
  }
}

void TSortedListBox::clear() {
  model_->Replace({});
}

int TSortedListBox::count() const {
  return static_cast<int>(model_->Lines().size());
}

QStringList TSortedListBox::Lines() const {
  // Returned by value: what a caller does to the result does not reach the model.
  return model_->Lines();
}

// The control members are plain pointers without initial values, so each must be assigned here
// before anything reads it. Every control has the page or one of its panels as parent and is
// deleted with it.
TSearchPage::TSearchPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TEVS"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);

  // Heading and keyword row.
  PA_TEVS = Panel(this, "PA_TEVS", 121);
  {
    IMG_TEVSICON = Named(new QLabel(PA_TEVS), "IMG_TEVSICON");
    IMG_TEVSICON->setPixmap(
        QIcon::fromTheme(QStringLiteral("system-search"),
                         style()->standardIcon(QStyle::SP_FileDialogContentsView))
            .pixmap(32, 32));
    IMG_TEVSICON->hide();
    LB_SrhHead = Named(new TElidedLabel(QString::fromUtf8(kDefaultHeading), PA_TEVS), "LB_SrhHead");
    LB_SrhHead->setFont(HeadingFont(font()));
    LB_SrhSubHead =
        Named(new TElidedLabel(QString::fromUtf8(kDefaultSubHeading), PA_TEVS), "LB_SrhSubHead");
    Label1 = Named(new QLabel(QStringLiteral("&Keyword(s)"), PA_TEVS), "Label1");
    ED_SearchString = Named(new QLineEdit(PA_TEVS), "ED_SearchString");
    ED_SearchString->setFont(HeadingFont(font()));
    ED_SearchString->setToolTip(
        QStringLiteral("use + to search for mix of words and phrase, e.g. computer+floppy disk"));
    // With the "&" in the label's text, Alt+K now moves the focus to the keyword field.
    Label1->setBuddy(ED_SearchString);
    BT_Start = Named(new QPushButton(QStringLiteral("&Start"), PA_TEVS), "BT_Start");
    BT_Start->setToolTip(QStringLiteral("Start the Find process"));
    // Outside a dialog Qt does not press a default button on Enter; keyPressEvent does that here.
    BT_Start->setDefault(true);
    BT_Start->setMinimumHeight(30);
    Label8 = Named(new QLabel(QStringLiteral("Search Type"), PA_TEVS), "Label8");
    CB_SearchType = Named(new QComboBox(PA_TEVS), "CB_SearchType");
    // The search history stores the position of the type, not its text: 0 for OR, 1 for AND, 2 for
    // the phrase. Reordering these items would change what stored entries mean.
    CB_SearchType->addItems({QStringLiteral("any of the words (OR)"),
                             QStringLiteral("all the words (AND)"), QStringLiteral("the phrase")});
    CB_SearchType->setCurrentIndex(0);
    Label8->setBuddy(CB_SearchType);
    CaseSenseCB = Named(new QCheckBox(QStringLiteral("Case Sensitive"), PA_TEVS), "CaseSenseCB");
    CaseSenseCB->setToolTip(QStringLiteral("Check for a case sensitive search"));
    CHK_WholeWord =
        Named(new QCheckBox(QStringLiteral("Whole Word Only"), PA_TEVS), "CHK_WholeWord");
    CHK_WholeWord->setToolTip(QStringLiteral("Check if search for whole word only"));
    // A control hidden by its own hide() stays hidden when its panel is shown, so this box needs
    // the show() in ApplySearchSettings.
    CHK_WholeWord->hide();

    auto* grid = new QGridLayout(PA_TEVS);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    auto* head = new QHBoxLayout;
    head->addWidget(IMG_TEVSICON);
    head->addWidget(LB_SrhHead, 1);
    grid->addLayout(head, 0, 0, 1, 3);
    grid->addWidget(LB_SrhSubHead, 1, 0, 1, 3);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(ED_SearchString, 2, 1);
    grid->addWidget(BT_Start, 2, 2);
    auto* type_row = new QHBoxLayout;
    type_row->addWidget(CB_SearchType);
    type_row->addSpacing(12);
    type_row->addWidget(CaseSenseCB);
    type_row->addSpacing(12);
    type_row->addWidget(CHK_WholeWord);
    type_row->addStretch(1);
    grid->addWidget(Label8, 3, 0);
    grid->addLayout(type_row, 3, 1, 1, 2);
    // Only the column of the keyword field takes extra width; the labels and the Start button keep
    // theirs.
    grid->setColumnStretch(1, 1);
  }
  PA_TEVS->hide();
  page->addWidget(PA_TEVS);

  // Directory and file pattern.
  PA_UserSet = Panel(this, "PA_UserSet", 73);
  {
    LB_TreeLimit =
        Named(new QLabel(QStringLiteral("Limit to Directory"), PA_UserSet), "LB_TreeLimit");
    DirTreeLimit = Named(new QComboBox(PA_UserSet), "DirTreeLimit");
    DirTreeLimit->setEditable(true);
    // Enter in the field does not add the typed text to the list, so the list holds only what code
    // puts there.
    DirTreeLimit->setInsertPolicy(QComboBox::NoInsert);
    DirTreeLimit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long directory or path-list entry must not widen the window.
    DirTreeLimit->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width asked for is that of 12 characters and an icon, whatever the items hold; the
    // Expanding policy above lets the box grow from there.
    DirTreeLimit->setMinimumContentsLength(12);
    LB_TreeLimit->setBuddy(DirTreeLimit);
    BT_DirTree = Named(new QToolButton(PA_UserSet), "BT_DirTree");
    BT_DirTree->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"),
                                         style()->standardIcon(QStyle::SP_DirOpenIcon)));
    BT_DirTree->setToolTip(QStringLiteral("Click here to select a directory to search"));
    BT_DirTree->setAccessibleName(tr("Select a directory to search"));
    BT_DirTree->setAutoRaise(true);
    IncSubDirCB =
        Named(new QCheckBox(QStringLiteral("Include Sub Directories"), PA_UserSet), "IncSubDirCB");
    IncSubDirCB->setToolTip(QStringLiteral("Check to have search include all sub-directories"));
    IncSubDirCB->setChecked(true);
    LB_FFIND = Named(new QLabel(QStringLiteral("File to Find:"), PA_UserSet), "LB_FFIND");
    FileToFind =
        Named(new QLineEdit(QString::fromUtf8(kDefaultFileType), PA_UserSet), "FileToFind");
    FileToFind->setToolTip(QStringLiteral("Enter File Specifications to include in search"));
    FileToFind->setFixedWidth(180);
    LB_FFIND->setBuddy(FileToFind);

    auto* grid = new QGridLayout(PA_UserSet);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setHorizontalSpacing(8);
    grid->addWidget(LB_TreeLimit, 0, 0);
    grid->addWidget(DirTreeLimit, 0, 1);
    grid->addWidget(BT_DirTree, 0, 2);
    grid->addWidget(IncSubDirCB, 0, 3);
    grid->addWidget(LB_FFIND, 1, 0);
    grid->addWidget(FileToFind, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
  }
  page->addWidget(PA_UserSet);

  // Size, age and result options.
  BOX_Advance = Named(new QGroupBox(QStringLiteral("Advance Options"), this), "BOX_Advance");
  BOX_Advance->setFixedHeight(127);
  {
    CHK_Summary =
        Named(new QCheckBox(QStringLiteral("Generate Summary"), BOX_Advance), "CHK_Summary");
    CHK_Summary->setChecked(true);
    CHK_Convert = Named(new QCheckBox(QStringLiteral("Convert HTML symbol to code"), BOX_Advance),
                        "CHK_Convert");
    CHK_Convert->setChecked(true);
    Label7 = Named(new QLabel(QStringLiteral("File Size"), BOX_Advance), "Label7");
    FileSizeComp1 = Named(new QComboBox(BOX_Advance), "FileSizeComp1");
    // Being editable, the box can hold text that is not in CompItems, and whoever reads it has to
    // reckon with that.
    FileSizeComp1->setEditable(true);
    FileSizeComp1->setInsertPolicy(QComboBox::NoInsert);
    FileSizeComp1->addItems(CompItems());
    FileSizeComp1->setCurrentIndex(4);
    FileSizeComp1->setFixedWidth(60);
    FileSizeLimit = Named(new TSizeSpinBox(BOX_Advance), "FileSizeLimit");
    // With "<=" chosen above, the row starts out as "File Size <= 32000 Bytes".
    FileSizeLimit->setValue(32000);
    FileSizeLimit->setFixedWidth(110);
    Label3 = Named(new QLabel(QStringLiteral("Bytes"), BOX_Advance), "Label3");
    Label6 = Named(new QLabel(QStringLiteral("File Age"), BOX_Advance), "Label6");
    FileAgeComp1 = Named(new QComboBox(BOX_Advance), "FileAgeComp1");
    FileAgeComp1->setEditable(true);
    FileAgeComp1->setInsertPolicy(QComboBox::NoInsert);
    FileAgeComp1->addItems(CompItems());
    FileAgeComp1->setCurrentIndex(0);
    FileAgeComp1->setFixedWidth(60);
    FileAgeLimit = Named(new QSpinBox(BOX_Advance), "FileAgeLimit");
    // A QSpinBox starts with the range 0 to 99 and would clamp anything outside it, negative
    // values included. The range therefore has to be set before a value is.
    FileAgeLimit->setRange(INT_MIN, INT_MAX);
    FileAgeLimit->setValue(0);
    FileAgeLimit->setFixedWidth(110);
    Label5 = Named(new QLabel(QStringLiteral("Days"), BOX_Advance), "Label5");

    ShowSizeCB = Named(new QCheckBox(QStringLiteral("Size:"), BOX_Advance), "ShowSizeCB");
    ShowDateCB = Named(new QCheckBox(QStringLiteral("Date:"), BOX_Advance), "ShowDateCB");
    ShowAttrCB = Named(new QCheckBox(QStringLiteral("Attr:"), BOX_Advance), "ShowAttrCB");
    CHK_SkipTags = Named(new QCheckBox(QStringLiteral("Skip words within <TITLE>"), BOX_Advance),
                         "CHK_SkipTags");
    SP_RLimit = Named(new QSpinBox(BOX_Advance), "SP_RLimit");
    SP_RLimit->setValue(0);
    // The casts give the braced list a single element type, which the loop needs. These controls
    // get no cell in the grid below.
    for (QWidget* w : {static_cast<QWidget*>(ShowSizeCB), static_cast<QWidget*>(ShowDateCB),
                       static_cast<QWidget*>(ShowAttrCB), static_cast<QWidget*>(CHK_SkipTags),
                       static_cast<QWidget*>(SP_RLimit)})
      w->hide();

    GroupBox1 = Named(new QGroupBox(QStringLiteral("# Files:"), BOX_Advance), "GroupBox1");
    GroupBox1->setToolTip(QStringLiteral("# of Files Found by Search"));
    FoundFileNo = Named(new QLabel(GroupBox1), "FoundFileNo");
    FoundFileNo->setToolTip(QStringLiteral("# of Files Found by Search"));
    (new QHBoxLayout(GroupBox1))->addWidget(FoundFileNo);
    GroupBox1->hide();

    auto* grid = new QGridLayout(BOX_Advance);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setHorizontalSpacing(8);
    grid->addWidget(Label7, 0, 0);
    grid->addWidget(FileSizeComp1, 0, 1);
    grid->addWidget(FileSizeLimit, 0, 2);
    grid->addWidget(Label3, 0, 3);
    grid->addWidget(CHK_Summary, 0, 5);
    grid->addWidget(Label6, 1, 0);
    grid->addWidget(FileAgeComp1, 1, 1);
    grid->addWidget(FileAgeLimit, 1, 2);
    grid->addWidget(Label5, 1, 3);
    grid->addWidget(CHK_Convert, 1, 5);
    // Column 4 holds no control: it is the gap between the limits and the check boxes. Column 6
    // and row 2 are empty as well and take the spare room, which keeps the controls together at
    // the top left.
    grid->setColumnMinimumWidth(4, 30);
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(2, 1);
  }
  // A little room on both sides keeps the group's title off the window's edge.
  auto* advance_row = new QHBoxLayout;
  advance_row->setContentsMargins(6, 0, 6, 0);
  advance_row->addWidget(BOX_Advance);
  page->addLayout(advance_row);

  // Progress of a running search.
  PA_Result = Panel(this, "PA_Result", 30);
  {
    LB_Scan = Named(new QLabel(QStringLiteral("Scanning"), PA_Result), "LB_Scan");
    QFont bold = LB_Scan->font();
    bold.setBold(true);
    LB_Scan->setFont(bold);
    LB_Result = Named(new QLabel(PA_Result), "LB_Result");
    // With the Ignored policy the text's width does not count in the layout, so a long text cannot
    // widen the page while a search runs. The stretch factor below gives the label the room
    // between its neighbours.
    LB_Result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    BT_STOP = Named(new QPushButton(QStringLiteral("STOP"), PA_Result), "BT_STOP");
    auto* row = new QHBoxLayout(PA_Result);
    row->setContentsMargins(10, 2, 10, 2);
    row->addWidget(LB_Scan);
    row->addWidget(LB_Result, 1);
    row->addWidget(BT_STOP);
  }
  PA_Result->hide();
  page->addWidget(PA_Result);

  HTML_MSG = Named(new THTMLViewer(this), "HTML_MSG");
  HTML_MSG->setMinimumHeight(20);
  page->addWidget(HTML_MSG, 1);
  // While the message pane is hidden (a search runs) the space below stays empty, so the
  // panels above keep their places.
  page->addStretch(0);

  // A child of the page but in none of its layouts, so its position and size must be set from
  // elsewhere.
  FoundFilesListBox1 = Named(new TSortedListBox(this), "FoundFilesListBox1");
  FoundFilesListBox1->setToolTip(QStringLiteral("Search Results (Right Click to see Popup Menu)"));
  FoundFilesListBox1->hide();
}

// Works with the keyword panel hidden and shows it at the end, when its texts and widths are set.
// Visibility is set in both directions, so a later call with other settings brings back what an
// earlier one hid.
void TSearchPage::ApplySearchSettings(const TSearchSettings& s) {
  CHK_WholeWord->show();
  PA_TEVS->hide();

  LB_SrhHead->setText(QString::fromStdString(s.Heading));
  LB_SrhSubHead->setText(QString::fromStdString(s.SubHeading));
  // Without a caption there would be no button to press.
  const QString caption = IsBlank(s.StartCpt) ? QString::fromUtf8(kDefaultStartCpt)
                                              : QString::fromStdString(s.StartCpt);
  // Ten pixels a character, as designed, but wide enough to show a short caption.
  const int width = std::min(kStartButtonMaxWidth, std::max(10 * static_cast<int>(caption.size()),
                                                            CaptionWidth(*BT_Start, caption)));
  // A caption of 8 characters asks for 80 pixels, or for CaptionWidth's figure if that is larger.
  // One of 25 asks for 250 and is held to 200.
  BT_Start->setFixedWidth(width);
  SetElidedCaption(*BT_Start, caption, width, QStringLiteral("Start the Find process"));
  FileToFind->setText(QString::fromStdString(s.FileType));
  IncSubDirCB->setChecked(s.IncludeSub);

  BOX_Advance->setVisible(!s.HideAdv);
  // The panel goes only when both of its parts are hidden. HideFT alone takes away the pattern row
  // and leaves the directory row.
  PA_UserSet->setVisible(!(s.HideFT && s.HideDir));
  LB_FFIND->setVisible(!s.HideFT);
  FileToFind->setVisible(!s.HideFT);
  LB_TreeLimit->setVisible(!s.HideDir);
  DirTreeLimit->setVisible(!s.HideDir);
  IncSubDirCB->setVisible(!s.HideDir);
  BT_DirTree->setVisible(!s.HideDir);

  if (s.DIR_RO) {
    DirTreeLimit->setEditable(false);
    // A read-only box can show only what its list holds: the first item, or no choice (-1) when
    // the list is empty. The list must be filled before this call for a directory to appear, and
    // s.Directory is not used in this case.
    DirTreeLimit->setCurrentIndex(DirTreeLimit->count() > 0 ? 0 : -1);
  } else {
    // Must come before setEditText, which has no effect on a box without an edit field.
    DirTreeLimit->setEditable(true);
    DirTreeLimit->setInsertPolicy(QComboBox::NoInsert);
    DirTreeLimit->setEditText(QString::fromStdString(s.Directory));
  }

  // Has to follow the setVisible for HideDir above, which would show the button again. With a
  // read-only directory there is nothing for it to change.
  if (s.DIR_RO) BT_DirTree->setVisible(false);
  // Either matcher mode finds entities itself; the box keeps its state for when both are off.
  const bool converted_anyway = s.AnyEncoding || s.VisibleTextOnly;
  CHK_Convert->setEnabled(!converted_anyway);
  CHK_Convert->setToolTip(converted_anyway ? tr("Entities are found anyway: see Options | Search "
                                                "Engine Preferences")
                                           : QString());
  PA_TEVS->show();
}

void TSearchPage::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // isVisible() is false when any parent is hidden, so Enter does nothing here until the keyword
  // panel is shown. Key_Enter is the key on the numeric pad.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && BT_Start->isVisible() &&
      BT_Start->isEnabled()) {
    BT_Start->click();
    return;
  }
  // STOP sits in the progress panel, so Esc acts only while that panel shows; otherwise the key
  // goes on to the base class.
  if (key == Qt::Key_Escape && BT_STOP->isVisible() && BT_STOP->isEnabled()) {
    BT_STOP->click();
    return;
  }
  // The base class ignores the event, which passes it on to the parent widget. The two branches
  // above return early and so keep their keys.
  QWidget::keyPressEvent(event);
}

}  // namespace tevra
