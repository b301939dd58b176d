/*
 * Runs the dialog for the viewer's fonts and colours and carries an accepted choice to the frame
 * viewer, the search page and the settings file. TFontForm works on a sample viewer of its own, so
 * the real view does not change before OK; FontsClick copies the look in, runs the dialog and
 * copies it back. The text, link and background colours are held twice, as the QColor shown and as
 * a TColor that may name a system colour, and the two must stay in step. PaletteChanged relies on
 * the names to follow the desktop's palette, while explicit colours stay put.
 */
#include "browser/ui/viewer_prefs_dialog.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "browser/ui/browser_widgets.h"
#include "browser/viewer_settings.h"
#include "core/routines.h"
#include "platform/color_map.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/html_viewer.h"

namespace tevra {

namespace {

constexpr int kCellSize = 17;
constexpr const char* kTagProperty = "tag";
constexpr const char* kPaletteHint = "Select a color from Windows Color Palette";

// The sixteen explicit named colours in their usual grid order, as 0x00BBGGRR.
constexpr TColor kGridColors[TColorGrid::kCells] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A null object, or one without the property, gives 0, a tag that SetColorByTag ignores.
int TagOf(const QObject* object) {
  return object ? object->property(kTagProperty).toInt() : 0;
}

void Paint(QWidget* widget, const QColor& background) {
  if (!widget) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, background);
  // Buttons, check boxes among them, fill with their own role.
  palette.setColor(widget->backgroundRole(), background);
  widget->setPalette(palette);
  // Without this a plain child widget would not fill its area with the new background.
  widget->setAutoFillBackground(true);
}

void SetFontAndColor(QWidget* widget, const QString& font_name, const QColor& color) {
  if (!widget) return;
  // Only the family is set, so children keep their own sizes and weights.
  QFont font;
  font.setFamily(font_name);
  widget->setFont(font);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

// A spin box draws its arrows in the text colour on buttons of the button colour: a light text
// colour of the panel would leave them all but invisible, so they keep the buttons' own.
void KeepArrowsOnButtons(QWidget* panel) {
  if (!panel) return;
  // The search goes through the panel's whole subtree. ButtonText is a role that Paint and
  // SetFontAndColor do not set, so it still fits the button's own colour.
  for (QAbstractSpinBox* spin : panel->findChildren<QAbstractSpinBox*>()) {
    QPalette palette = spin->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
    spin->setPalette(palette);
  }
}

// The "Dark" preset, as 0x00BBGGRR.
constexpr TColor kDarkBackground = 0x1E1E1E;
constexpr TColor kDarkText = 0xE0E0E0;
constexpr TColor kDarkLink = 0xF8B48A;  // a light blue
// Blue, not red: the bytes run blue, green, red, so 0xFF0000 has its 0xFF in the blue place.
// kDarkLink likewise is red 0x8A, green 0xB4, blue 0xF8.
constexpr TColor kClBlue = 0xFF0000;

bool IsSystemColor(TColor color) {
  // The top byte marks a colour that names a system palette entry instead of fixed red, green and
  // blue values; what it looks like can change while the program runs.
  return (color & 0xFF000000u) == kSystemColorBase;
}

// The name a colour keeps: `held` while it still shows as `shown`, else the explicit colour.
TColor ColorValueOf(const QColor& shown, TColor held) {
  // Comparing what is seen keeps a system colour's name as long as no other colour was picked; a
  // QColor alone has lost that name.
  if (QColorFromTColor(held) == shown) return held;
  return TColorFromQColor(shown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TColorGrid

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
  // Four cells of 17 pixels and a one-pixel border on both sides make 70 by 70.
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

TColor TColorGrid::CellColor(int index) {
  return index >= 0 && index < kCells ? kGridColors[index] : kColorNone;
}

QRect TColorGrid::CellRect(int index) const {
  // Cells run row by row, four to a row, behind a one-pixel border: index 6 is column 2 of row 1,
  // at x = 1 + 34 = 35 and y = 1 + 17 = 18.
  return QRect(1 + (index % 4) * kCellSize, 1 + (index / 4) * kCellSize, kCellSize, kCellSize);
}

int TColorGrid::CellAt(const QPoint& point) const {
  for (int i = 0; i < kCells; ++i)
    if (CellRect(i).contains(point)) return i;
  // The cells touch without gaps, so only a point on the outer border or outside the grid gets
  // here.
  return -1;
}

void TColorGrid::SetForegroundIndex(int index) {
  // -1 stands for no marked cell. Change is not emitted here, so clearing the mark from its
  // handler does not loop.
  foreground_ = index >= 0 && index < kCells ? index : -1;
  update();
}

TColor TColorGrid::ForegroundColor() const {
  return CellColor(foreground_);
}

QSize TColorGrid::sizeHint() const {
  return QSize(4 * kCellSize + 2, 4 * kCellSize + 2);
}

void TColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  for (int i = 0; i < kCells; ++i) {
    // Each cell is drawn one pixel smaller on every side, so the dark fill shows through as grid
    // lines.
    const QRect cell = CellRect(i).adjusted(1, 1, -1, -1);
    painter.fillRect(cell, QColorFromTColor(CellColor(i)));
    if (i == foreground_) {
      // Cell 0 is black, so its mark is drawn white to be seen; the others take a black one.
      painter.setPen(QPen(i == 0 ? Qt::white : Qt::black, 2));
      painter.drawRect(cell.adjusted(2, 2, -2, -2));
    }
  }
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const int cell = CellAt(event->position().toPoint());
  if (cell < 0) return;
  // The index is set before the signal, because the handler reads the picked colour from the grid.
  SetForegroundIndex(cell);
  emit Change();
}

// ---------------------------------------------------------------------------------------------
// TFontForm

const char* const TFontForm::kSamplePage =
    "<center><h1>Heading</h1></center><ul>Some normal text.<li><a href=NoWhere>HotSpot "
    "Item</a><li><b>Bold Text</b><li><i>Italicized Text</i><li><code>Code Text</code><li><pre>"
    "Fixed fonts</pre></ul><hr>";

TFontForm::TFontForm(TPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("TFontForm"));
  setWindowTitle(QStringLiteral("Viewer Preferences"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  auto* sample_frame = new QFrame(this);
  sample_frame->setFrameShape(QFrame::StyledPanel);
  sample_frame->setFrameShadow(QFrame::Sunken);
  Viewer = Named(new THTMLViewer(sample_frame), "Viewer");
  {
    auto* inside = new QVBoxLayout(sample_frame);
    inside->setContentsMargins(2, 2, 2, 2);
    inside->addWidget(Viewer);
  }
  PA_Right = Named(new QWidget(this), "PA_Right");

  // Builds one colour column and fills in the caller's member pointers through the references.
  // Grid and palette button carry the same tag, by which the two shared handlers know the colour
  // they change: 1 text, 2 background, 3 link.
  auto grid_column = [this](QLabel*& label, const char* label_name, const QString& caption,
                            TColorGrid*& grid, const char* grid_name, QPushButton*& button,
                            const char* button_name, int tag) {
    label = Named(new QLabel(caption, PA_Right), label_name);
    grid = Named(new TColorGrid(PA_Right), grid_name);
    grid->setProperty(kTagProperty, tag);
    grid->setAccessibleName(tr("%1 colours").arg(caption.trimmed()));
    grid->setToolTip(QStringLiteral("Use left mouse button to pick color"));
    button = Named(new QPushButton(QStringLiteral("Color Palette"), PA_Right), button_name);
    button->setToolTip(QString::fromLatin1(kPaletteHint));
    button->setProperty(kTagProperty, tag);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(label);
    column->addWidget(grid, 0, Qt::AlignHCenter);
    column->addWidget(button);
    connect(grid, &TColorGrid::Change, this, [this, grid] { FntColorGridChange(grid); });
    connect(button, &QPushButton::clicked, this, [this, button] { SpeedButton2Click(button); });
    return column;
  };
  auto* grids = new QHBoxLayout;
  grids->setSpacing(6);
  grids->addLayout(grid_column(Label5, "Label5", QStringLiteral("Background "), BGColorGrid,
                               "BGColorGrid", SpeedButton3, "SpeedButton3", 2));
  grids->addLayout(grid_column(Label2, "Label2", QStringLiteral("Link"), LinkColorGrid,
                               "LinkColorGrid", SpeedButton4, "SpeedButton4", 3));
  grids->addLayout(grid_column(Label1, "Label1", QStringLiteral("Text"), FntColorGrid,
                               "FntColorGrid", SpeedButton2, "SpeedButton2", 1));
  FntColorGrid->setToolTip(QStringLiteral("Use left mouse button to pick color"));

  GroupBox1 = Named(new QGroupBox(QStringLiteral("Set Font"), PA_Right), "GroupBox1");
  BT_PFONT = Named(new QPushButton(QStringLiteral("Proportional Font"), GroupBox1), "BT_PFONT");
  BT_FFONT = Named(new QPushButton(QStringLiteral("Fixed Font"), GroupBox1), "BT_FFONT");
  {
    auto* row = new QHBoxLayout(GroupBox1);
    row->setContentsMargins(8, 4, 8, 8);
    row->addWidget(BT_PFONT);
    row->addWidget(BT_FFONT);
  }

  GB_Hits = Named(new QGroupBox(tr("Search Hits"), PA_Right), "GB_Hits");
  CHK_HighlightHits =
      Named(new QCheckBox(tr("&Highlight search hits"), GB_Hits), "CHK_HighlightHits");
  CHK_HighlightHits->setChecked(true);
  BT_HitColor = Named(new QPushButton(QStringLiteral("Color..."), GB_Hits), "BT_HitColor");
  BT_HitColor->setToolTip(tr("The colour that marks the search hits in a document"));
  {
    auto* row = new QHBoxLayout(GB_Hits);
    row->setContentsMargins(6, 2, 6, 4);
    row->addWidget(CHK_HighlightHits, 1);
    row->addWidget(BT_HitColor);
  }
  // Needs BT_HitColor, whose icon it sets. The default colour stands until FontsClick puts in the
  // one in use.
  SetHitColor(THitHighlighting().color);

  CHK_OwnColors =
      Named(new QCheckBox(tr("&Use my colours for every page"), PA_Right), "CHK_OwnColors");
  CHK_OwnColors->setToolTip(
      tr("Show every page in the colours above, whatever colours the page sets itself"));
  BT_DarkColors = Named(new QPushButton(tr("&Dark"), PA_Right), "BT_DarkColors");
  BT_DarkColors->setToolTip(tr("Light text on a dark background, for every page"));
  BT_StandardColors = Named(new QPushButton(tr("S&tandard"), PA_Right), "BT_StandardColors");
  BT_StandardColors->setToolTip(tr("The system's colours; pages keep their own"));
  CHK_Default = Named(new QCheckBox(QStringLiteral("&Save as Default"), PA_Right), "CHK_Default");
  CHK_Default->setChecked(true);
  BitBtn1 = Named(new QPushButton(QStringLiteral("&OK"), PA_Right), "BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = Named(new QPushButton(QStringLiteral("&Cancel"), PA_Right), "BitBtn2");
  // In a dialog push buttons are auto-default, so one of these with the focus would take Enter
  // from OK.
  for (QPushButton* b : {SpeedButton2, SpeedButton3, SpeedButton4, BT_PFONT, BT_FFONT, BT_HitColor,
                         BT_DarkColors, BT_StandardColors})
    b->setAutoDefault(false);

  auto* right = new QVBoxLayout(PA_Right);
  right->setContentsMargins(8, 6, 8, 8);
  right->setSpacing(6);
  right->addLayout(grids);
  right->addWidget(GroupBox1);
  right->addWidget(GB_Hits);
  right->addWidget(CHK_Default);
  right->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  right->addLayout(buttons);

  auto* whole = new QHBoxLayout(this);
  whole->setContentsMargins(6, 6, 0, 6);
  whole->setSpacing(0);
  // The reading colours sit under the sample, which shows what they do.
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(sample_frame, 1);
  left->addWidget(CHK_OwnColors);
  auto* presets = new QHBoxLayout;
  presets->addWidget(BT_DarkColors);
  presets->addWidget(BT_StandardColors);
  presets->addStretch(1);
  left->addLayout(presets);
  whole->addLayout(left, 1);
  whole->addWidget(PA_Right);

  connect(BT_PFONT, &QPushButton::clicked, this, &TFontForm::BT_PFONTClick);
  connect(BT_HitColor, &QPushButton::clicked, this, &TFontForm::BT_HitColorClick);
  connect(BT_FFONT, &QPushButton::clicked, this, &TFontForm::BT_FFONTClick);
  connect(BT_DarkColors, &QPushButton::clicked, this, &TFontForm::BT_DarkColorsClick);
  connect(BT_StandardColors, &QPushButton::clicked, this, &TFontForm::BT_StandardColorsClick);
  // Reaches the sample only; the real view gets the flag in FontsClick after OK. The presets go
  // through this too, as setChecked emits toggled when the state changes.
  connect(CHK_OwnColors, &QCheckBox::toggled, Viewer, &THTMLViewer::SetOwnColors);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // Tab follows the columns: the sample and its colour rows, then the right panel row by row.
  QWidget* chain[] = {
      Viewer,       CHK_OwnColors, BT_DarkColors, BT_StandardColors, SpeedButton3, SpeedButton4,
      SpeedButton2, BT_PFONT,      BT_FFONT,      CHK_HighlightHits, BT_HitColor,  CHK_Default,
      BitBtn1,      BitBtn2};
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

  // The size must be fixed before the centring below, which uses rect(): its centre is (261, 157),
  // so on a free area of 1920 by 1040 at the origin the dialog goes to (698, 362).
  setFixedSize(524, 316);
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormCreate();
}

void TFontForm::FormCreate() {
  // The sample page sets no colours itself, so the defaults being chosen show in it.
  Viewer->LoadFromString(QString::fromLatin1(kSamplePage));
}

void TFontForm::SetColorValues(TColor font_color, TColor hot_spot_color, TColor background) {
  // Call this after the sample has its colours: each name is kept only if it resolves to what the
  // sample shows, otherwise the shown colour is held as an explicit value.
  font_color_ = ColorValueOf(Viewer->DefFontColor(), font_color);
  hot_spot_color_ = ColorValueOf(Viewer->DefHotSpotColor(), hot_spot_color);
  background_ = ColorValueOf(Viewer->DefBackground(), background);
}

// Grid picks, palette choices and presets come through here, so that the held value and the sample
// move together. The field takes the TColor with its name, the sample the resolved colour. An
// unknown tag changes nothing.
void TFontForm::SetColorByTag(int tag, TColor color) {
  const QColor shown = QColorFromTColor(color);
  switch (tag) {
    case 1:
      font_color_ = color;
      Viewer->SetDefFontColor(shown);
      break;
    case 2:
      background_ = color;
      Viewer->SetDefBackground(shown);
      break;
    case 3:
      hot_spot_color_ = color;
      Viewer->SetDefHotSpotColor(shown);
      break;
    default:
      break;
  }
}

void TFontForm::FntColorGridChange(QObject* sender) {
  auto* grid = qobject_cast<TColorGrid*>(sender);
  if (!grid || grid->ForegroundIndex() < 0) return;
  // Read before the mark is cleared: afterwards ForegroundColor would give kColorNone.
  const TColor picked = grid->ForegroundColor();
  grid->SetForegroundIndex(-1);
  SetColorByTag(TagOf(grid), picked);
}

void TFontForm::SpeedButton2Click(QObject* sender) {
  // The three palette buttons share the last colour chosen as their starting point; a cancelled
  // chooser changes nothing, that starting point included.
  const std::optional<QColor> chosen = prompts_.ChooseColor(this, last_palette_color_);
  if (!chosen || !chosen->isValid()) return;
  last_palette_color_ = *chosen;
  SetColorByTag(TagOf(sender), TColorFromQColor(*chosen));
}

void TFontForm::SetHitColor(const QColor& color) {
  hit_color_ = color;
  QPixmap swatch(14, 14);
  swatch.fill(color);
  BT_HitColor->setIcon(QIcon(swatch));
}

void TFontForm::BT_HitColorClick() {
  // Starts from the present hit colour, and does not touch the one the palette buttons remember.
  const std::optional<QColor> chosen = prompts_.ChooseColor(this, hit_color_);
  if (chosen && chosen->isValid()) SetHitColor(*chosen);
}

void TFontForm::BT_DarkColorsClick() {
  // Goes by the same path as a pick, so the sample shows the preset at once and Cancel still drops
  // it.
  SetColorByTag(2, kDarkBackground);
  SetColorByTag(3, kDarkLink);
  SetColorByTag(1, kDarkText);
  CHK_OwnColors->setChecked(true);
}

void TFontForm::BT_StandardColorsClick() {
  // Background and text are set by system colour names, which PaletteChanged can follow later; the
  // link colour is an explicit blue and stays as it is.
  SetColorByTag(2, kClBtnFace);
  SetColorByTag(3, kClBlue);
  SetColorByTag(1, kClBtnText);
  CHK_OwnColors->setChecked(false);
}

void TFontForm::BT_PFONTClick() {
  TFontRequest request;
  request.caption = QStringLiteral("Proportional Font");
  request.font = QFont(Viewer->DefFontName());
  // A size of 0 or less is not passed on, since QFont takes only positive point sizes.
  if (Viewer->DefFontSize() > 0) request.font.setPointSize(Viewer->DefFontSize());
  request.with_color = true;
  request.with_effects = true;
  request.color = Viewer->DefFontColor();
  const std::optional<TFontAnswer> chosen = prompts_.ChooseFont(this, request);
  if (!chosen) return;
  Viewer->SetDefFontName(chosen->font.family());
  // A font sized in pixels reports -1 as its point size; the size in use then stays.
  if (chosen->font.pointSize() > 0) Viewer->SetDefFontSize(chosen->font.pointSize());
  // A colour left as it was keeps its name (a system colour stays one).
  if (chosen->color.isValid() && chosen->color.rgb() != request.color.rgb())
    SetColorByTag(1, TColorFromQColor(chosen->color));
}

void TFontForm::BT_FFONTClick() {
  TFontRequest request;
  request.caption = QStringLiteral("Fixed Font");
  request.font = QFont(Viewer->DefPreFontName());
  if (Viewer->DefFontSize() > 0) request.font.setPointSize(Viewer->DefFontSize());
  const std::optional<TFontAnswer> chosen = prompts_.ChooseFont(this, request);
  if (!chosen) return;
  // Only the family is taken. The size in the request is the one shared with the proportional
  // font, and a size chosen here is dropped.
  Viewer->SetDefPreFontName(chosen->font.family());
}

// ---------------------------------------------------------------------------------------------
// Settings

void WriteViewerPrefs(const std::string& settings_file, const std::string& font_name,
                      const std::string& pre_font_name, TColor font_color, int font_size,
                      TColor link_color, TColor background, const THitHighlighting* hits,
                      bool own_colors) {
  // Both key groups are set in one loaded document and committed together. Null hits leave the hit
  // keys unwritten. Colours come in as TColor, so a system colour reaches ColorToText under its
  // name and not as the value it has today.
  TIniDocument ini = TIniDocument::Load(settings_file);
  const TViewerSettings prefs{font_name, pre_font_name,           ColorToText(font_color),
                              font_size, ColorToText(link_color), ColorToText(background),
                              own_colors};
  WriteIniKeys(ini, kViewerKeys, prefs);
  if (hits) {
    const THitSettings marks{hits->enabled, ColorToText(TColorFromQColor(hits->color))};
    WriteIniKeys(ini, kHitKeys, marks);
  }
  ini.Commit();
}

// ---------------------------------------------------------------------------------------------
// TViewerPrefsController

TViewerPrefsController::TViewerPrefsController(THost& host, TBrowserWidgets& widgets,
                                               TViewerColorTargets targets,
                                               std::function<void()> refresh,
                                               std::function<int(QDialog&)> run_modal,
                                               QObject* parent)
    : QObject(parent),
      host_(host),
      widgets_(widgets),
      targets_(targets),
      refresh_(std::move(refresh)),
      run_modal_(std::move(run_modal)) {
  // The view takes the held colours at once, so that both start equal; ColorValueOf and
  // PaletteChanged compare the two.
  if (TFrameViewer* view = widgets_.HTMLViewer1) {
    view->SetDefFontColor(QColorFromTColor(font_color_));
    view->SetDefHotSpotColor(QColorFromTColor(hot_spot_color_));
    view->SetDefBackground(QColorFromTColor(background_));
  }
  if (QWidget* window = host_.MainWindow()) window->installEventFilter(this);
  if (widgets_.MNU_DisplayImg)
    connect(widgets_.MNU_DisplayImg, &QAction::triggered, this,
            &TViewerPrefsController::MNU_DisplayImgClick);
  if (widgets_.MNU_ImgCache)
    connect(widgets_.MNU_ImgCache, &QAction::triggered, this,
            &TViewerPrefsController::MNU_ImgCacheClick);
}

// Call it once the view shows the stored settings. Each stored text is taken as the held value
// only if it parses and its colour is the one shown; a blank, unreadable or differing text falls
// back to ColorValueOf, which keeps the former name if it still matches and else holds the shown
// colour.
void TViewerPrefsController::NoteStoredColors(const TViewerSettings& stored) {
  TFrameViewer& view = *widgets_.HTMLViewer1;
  auto note = [](const std::string& text, const QColor& shown, TColor& held) {
    if (IsSet(text)) {
      if (const std::optional<TColor> color = TextToColor(text);
          color && QColorFromTColor(*color) == shown) {
        held = *color;
        return;
      }
    }
    held = ColorValueOf(shown, held);
  };
  note(stored.FontColor, view.DefFontColor(), font_color_);
  note(stored.LinkColor, view.DefHotSpotColor(), hot_spot_color_);
  note(stored.Background, view.DefBackground(), background_);
}

void TViewerPrefsController::FontsClick() {
  // HTMLViewer1 must exist. Its fonts, size and colours are copied to the sample before the dialog
  // opens, and it is not written before OK.
  TFrameViewer& view = *widgets_.HTMLViewer1;
  TFontForm form(host_.Prompts(), host_.MainWindow());
  THTMLViewer& sample = *form.Viewer;
  sample.SetDefFontName(view.DefFontName());
  sample.SetDefFontColor(view.DefFontColor());
  sample.SetDefFontSize(view.DefFontSize());
  sample.SetDefHotSpotColor(view.DefHotSpotColor());
  sample.SetDefBackground(view.DefBackground());
  sample.SetDefPreFontName(view.DefPreFontName());
  form.CHK_OwnColors->setChecked(view.OwnColors());
  // Has to follow the sample's colours above, which it compares with the held values.
  form.SetColorValues(font_color_, hot_spot_color_, background_);
  if (hits_) {
    form.CHK_HighlightHits->setChecked(hits_->enabled);
    form.SetHitColor(hits_->color);
  } else {
    form.GB_Hits->hide();
  }

  // A given run_modal_ takes the place of exec. It must return only when the dialog is done,
  // because the form is a local object read right after.
  const int result = run_modal_ ? run_modal_(form) : form.exec();
  if (result != QDialog::Accepted) return;

  view.SetDefFontName(sample.DefFontName());
  view.SetDefPreFontName(sample.DefPreFontName());
  view.SetDefFontColor(sample.DefFontColor());
  view.SetDefFontSize(sample.DefFontSize());
  view.SetDefHotSpotColor(sample.DefHotSpotColor());
  view.SetDefBackground(sample.DefBackground());
  view.SetOwnColors(form.CHK_OwnColors->isChecked());
  // The view keeps plain colours; the values with their names come from the form separately.
  font_color_ = form.FontColorValue();
  hot_spot_color_ = form.HotSpotColorValue();
  background_ = form.BackgroundValue();
  if (hits_) {
    hits_->enabled = form.CHK_HighlightHits->isChecked();
    hits_->color = form.HitColor();
  }

  // A document that has gone away cannot be laid out again; that must not cost the search
  // page its colours nor the user the stored defaults.
  if (refresh_) host_.Guarded(refresh_);
  ApplyViewerColors();
  // By now the view carries the accepted choice, so what is stored matches what is shown.
  // Unchecked, the choice is applied but not stored.
  if (form.CHK_Default->isChecked()) {
    WriteViewerPrefs(host_.SettingsFile().toStdString(), view.DefFontName().toStdString(),
                     view.DefPreFontName().toStdString(), font_color_, view.DefFontSize(),
                     hot_spot_color_, background_, hits_, view.OwnColors());
  }
}

// Carries the view's look to the search page. It reads that look from the view, so the view must
// be updated first. Null targets are passed over.
void TViewerPrefsController::ApplyViewerColors() {
  const TFrameViewer& view = *widgets_.HTMLViewer1;
  const QColor b = view.DefBackground();
  const QString f = view.DefFontName();
  const QColor c = view.DefFontColor();
  Paint(targets_.SearchSheet, b);
  Paint(targets_.PA_TEVS, b);
  SetFontAndColor(targets_.PA_TEVS, f, c);
  Paint(targets_.CaseSenseCB, b);
  Paint(targets_.CHK_WholeWord, b);
  for (QWidget* panel : {targets_.PA_UserSet, targets_.BOX_Advance, targets_.PA_Result}) {
    Paint(panel, b);
    SetFontAndColor(panel, f, c);
    // The panel's text colour passes down to its children, so the spin boxes need their own put
    // back.
    KeepArrowsOnButtons(panel);
  }
  if (THTMLViewer* pane = targets_.HTML_MSG) {
    pane->SetDefBackground(b);
    pane->SetDefFontName(f);
    pane->SetDefFontColor(c);
    pane->SetOwnColors(view.OwnColors());
  }
}

// Looks the held system colours up again. If the text colour names one that was black and is now
// light, the view still shows black, the two differ and the light one is set. Explicit colours are
// skipped, and when nothing differs neither the search page nor the document is touched.
void TViewerPrefsController::PaletteChanged() {
  TFrameViewer& view = *widgets_.HTMLViewer1;
  bool changed = false;
  auto follow = [&](TColor held, const QColor& shown, void (TFrameViewer::*set)(const QColor&)) {
    if (!IsSystemColor(held)) return;
    const QColor now = QColorFromTColor(held);
    if (!now.isValid() || now == shown) return;
    (view.*set)(now);
    changed = true;
  };
  follow(font_color_, view.DefFontColor(), &TFrameViewer::SetDefFontColor);
  follow(hot_spot_color_, view.DefHotSpotColor(), &TFrameViewer::SetDefHotSpotColor);
  follow(background_, view.DefBackground(), &TFrameViewer::SetDefBackground);
  if (!changed) return;
  ApplyViewerColors();
  // The reload lays the document out in the new colours; it is guarded because the file may be
  // gone by now.
  if (!view.CurrentFile().isEmpty()) host_.Guarded([&view] { view.Reload(); });
}

bool TViewerPrefsController::eventFilter(QObject* watched, QEvent* event) {
  // The event's type is looked at first: while the window goes, the host is gone already.
  if ((event->type() == QEvent::PaletteChange ||
       event->type() == QEvent::ApplicationPaletteChange) &&
      watched == host_.MainWindow()) {
    // One look-up for the several events a change of the desktop's palette brings.
    if (!palette_change_due_) {
      // Set until the queued call runs, so further events in the same burst add no second one.
      // With the controller as its context, the call is dropped if the controller goes first.
      palette_change_due_ = true;
      QTimer::singleShot(0, this, [this] {
        // Cleared first, so a palette change that comes during PaletteChanged is queued anew.
        palette_change_due_ = false;
        PaletteChanged();
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

void TViewerPrefsController::MNU_DisplayImgClick() {
  widgets_.HTMLViewer1->SetViewImages(widgets_.MNU_DisplayImg->isChecked());
}

void TViewerPrefsController::MNU_ImgCacheClick() {
  // The same count of 5 that BT_ReLoadClick restores after a refresh.
  widgets_.HTMLViewer1->SetImageCacheCount(widgets_.MNU_ImgCache->isChecked() ? 5 : 0);
}

}  // namespace tevra
