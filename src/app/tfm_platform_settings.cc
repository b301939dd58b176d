// The main window's side of the settings file: reading it once at start-up and giving every
// part of the window its settings, the access file's switches, and Save Options (also the save
// at exit), which replaces the file once. Keys are named in the settings tables.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <optional>

#include "app/tfm_platform.h"
#include "browser/ui/document_commands.h"
#include "browser/ui/viewer_prefs_dialog.h"
#include "core/color_text.h"
#include "core/ini_keys.h"
#include "core/routines.h"
#include "platform/color_map.h"
#include "platform/qt_text.h"
#include "search/ui/path_list_dialog.h"
#include "search/ui/search_history_controller.h"
#include "search/ui/search_page.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

namespace {

// Positions and sizes beyond what a window system can hold are cut to it.
int ClampCoordinate(long long v) {
  // The cut is made in long long before the cast, so a stored 5000000000 becomes 30000 instead of
  // wrapping to some other number.
  return static_cast<int>(std::clamp<long long>(v, -30000, 30000));
}
int ClampExtent(long long v) {
  // The lower bound of 1 keeps a stored zero or negative size from collapsing the window.
  return static_cast<int>(std::clamp<long long>(v, 1, 30000));
}
int ClampInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// A colour that is set and is a colour; anything else leaves the view's colour as it is.
std::optional<QColor> StoredColor(const std::string& text) {
  if (!IsSet(text)) return std::nullopt;
  const std::optional<TColor> color = TextToColor(text);
  if (!color) return std::nullopt;
  const QColor q = QColorFromTColor(*color);
  if (!q.isValid()) return std::nullopt;
  return q;
}

}  // namespace

// Serves two callers: MNU_SaveOptClick writes these values, and ReadINISettings takes them as the
// starting point before it reads the file.
TWindowSettings TFM_PlatForm::CurrentWindowSettings() const {
  TWindowSettings s;
  // Minimised is tested first, so a window that is both minimised and maximised is stored as 1.
  s.WinState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
  // x() and y() include the window frame while width() and height() do not, which is what move()
  // and resize() expect when the values are applied again.
  s.Top = y();
  s.Left = x();
  s.Height = height();
  s.Width = width();
  s.ToolBar = MNU_ViewToolBar->isChecked();
  s.Location = MNU_ShowLocation->isChecked();
  s.DirButton = MNU_DirBtn->isChecked();
  s.MenuBar = MNU_MenuBar->isChecked();
  s.StatusBar = MNU_ShowURL->isChecked();
  s.AutoSave = MNU_AutoSave->isChecked();
  s.ImgCache = MNU_ImgCache->isChecked();
  s.DisplayImg = MNU_DisplayImg->isChecked();
  s.AutoRefresh = MNU_AutoRefresh->isChecked();
  s.Zoom = HTMLViewer1->Zoom();
  return s;
}

void TFM_PlatForm::ApplyWindowSettings(const TWindowSettings& s) {
  if (IsSet(s.RTitle)) {
    app_title_ = Qs(s.RTitle);
    setWindowTitle(app_title_);
  }
  // Position and size are used only for a normal window. States 1 and 2 are not set here;
  // ReadINISettings does that at its end.
  if (s.WinState == 0) {
    move(ClampCoordinate(s.Left), ClampCoordinate(s.Top));
    resize(ClampExtent(s.Width), ClampExtent(s.Height));
  }
  MNU_ViewToolBar->setChecked(s.ToolBar);
  MNU_ShowLocation->setChecked(s.Location);
  MNU_DirBtn->setChecked(s.DirButton);
  MNU_ShowURL->setChecked(s.StatusBar);
  // The bars are set directly as well as the check marks, because setChecked() does not emit
  // triggered() as a user's click does.
  PA_ToolBar->setVisible(s.ToolBar);
  PA_Location->setVisible(s.Location);
  PA_DIRBTN->setVisible(s.DirButton);
  PA_URL->setVisible(s.StatusBar);

  MNU_AutoSave->setChecked(s.AutoSave);
  MNU_ImgCache->setChecked(s.ImgCache);
  MNU_DisplayImg->setChecked(s.DisplayImg);
  MNU_AutoRefresh->setChecked(s.AutoRefresh);
  HTMLViewer1->SetViewImages(s.DisplayImg);
  HTMLViewer1->SetImageCacheCount(s.ImgCache ? 5 : 0);

  MNU_MenuBar->setChecked(s.MenuBar);
  // Menus are only hidden here, never shown. The bar itself follows when ReadINISettings calls
  // UpdateMenuBarVisible().
  if (!s.MenuBar) {
    for (QAction* menu : menuBar()->actions()) menu->setVisible(false);
  }
  // A zoom out of range is ignored, not cut to the limit: 5 or 2000 leaves the present zoom, while
  // 10 and 1000 are accepted.
  if (s.Zoom >= 10 && s.Zoom <= 1000) HTMLViewer1->SetZoom(static_cast<int>(s.Zoom));
}

// The three colours are not filled in, since the view is not asked for them. ApplyViewerSettings
// then changes a colour only when a usable one was read.
TViewerSettings TFM_PlatForm::CurrentViewerSettings() const {
  TViewerSettings s;
  s.FontName = Std(HTMLViewer1->DefFontName());
  s.PreFontName = Std(HTMLViewer1->DefPreFontName());
  s.FontSize = HTMLViewer1->DefFontSize();
  s.OwnColors = HTMLViewer1->OwnColors();
  return s;
}

void TFM_PlatForm::ApplyViewerSettings(const TViewerSettings& s) {
  HTMLViewer1->SetDefFontName(Qs(s.FontName));
  HTMLViewer1->SetDefPreFontName(Qs(s.PreFontName));
  if (auto c = StoredColor(s.FontColor)) HTMLViewer1->SetDefFontColor(*c);
  // Zero or a negative size keeps the present font size, and 5000 is cut to 1000 before the cast
  // to int.
  if (s.FontSize > 0) HTMLViewer1->SetDefFontSize(static_cast<int>(std::min(s.FontSize, 1000LL)));
  if (auto c = StoredColor(s.LinkColor)) HTMLViewer1->SetDefHotSpotColor(*c);
  if (auto c = StoredColor(s.Background)) HTMLViewer1->SetDefBackground(*c);
  HTMLViewer1->SetOwnColors(s.OwnColors);
}

TSearchOptions TFM_PlatForm::CurrentSearchOptions() const {
  TSearchOptions s;
  s.ConvertSymbol = SearchPage->CHK_Convert->isChecked();
  s.GetSummary = SearchPage->CHK_Summary->isChecked();
  s.FSComp = SearchPage->FileSizeComp1->currentIndex();
  s.FSize = SearchPage->FileSizeLimit->value();
  s.FGComp = SearchPage->FileAgeComp1->currentIndex();
  s.FGDays = SearchPage->FileAgeLimit->value();
  return s;
}

void TFM_PlatForm::ApplySearchOptions(const TSearchOptions& s) {
  SearchPage->CHK_Convert->setChecked(s.ConvertSymbol);
  SearchPage->CHK_Summary->setChecked(s.GetSummary);
  // A plain cast could turn an oversized number into a valid index, 4294967297 into 1 for example.
  // ClampInt gives INT_MAX instead.
  SearchPage->FileSizeComp1->setCurrentIndex(ClampInt(s.FSComp));
  SearchPage->FileSizeLimit->setValue(s.FSize);
  SearchPage->FileAgeComp1->setCurrentIndex(ClampInt(s.FGComp));
  SearchPage->FileAgeLimit->setValue(ClampInt(s.FGDays));
}

// Order matters: the settings file sets up the window first, then the access file's switches work
// on the visibility it left, and the window state comes last. The access file is read even when
// there is no settings file.
void TFM_PlatForm::ReadINISettings(const TIniDocument& ini) {
  // features_ is replaced as a whole only when the access file exists, so NoExit is cleared here
  // for the case without one.
  features_.NoExit = false;
  TWindowSettings window = CurrentWindowSettings();
  if (!ini.Exists()) {
    // State 0 keeps the last step from minimising or maximising a window that has no stored
    // settings.
    window.WinState = 0;
    resize(static_cast<int>(window.Width), static_cast<int>(window.Height));
    // Centres the window on the usable area. For 1920x1040 at the origin the centre is (959, 519),
    // so a 1000x700 window goes to (459, 169).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  } else {
    ReadIniKeys(ini, kWindowKeys, window);
    ApplyWindowSettings(window);

    // Set before the keys are read, so this default cannot overwrite a value read into StartUp.
    StartUp.BookmarkFile = dirs_.SettingsDir + "BOOKMARK.TXT";
    ReadIniKeys(ini, kStartUpKeys, StartUp);
    // An interval of 0 (or less) never starts the idle return.
    const long long idle_sec = std::clamp<long long>(StartUp.IdleSec, 0, INT_MAX / 1000);
    // The limit of INT_MAX / 1000 is 2147483 seconds, so the product is at most 2147483000 and
    // still fits an int.
    Timer1->setInterval(static_cast<int>(idle_sec * 1000));

    TViewerSettings viewer = CurrentViewerSettings();
    ReadIniKeys(ini, kViewerKeys, viewer);
    ApplyViewerSettings(viewer);
    THitHighlighting& hits = documents_->HitHighlighting;
    THitSettings marks{hits.enabled, ""};
    ReadIniKeys(ini, kHitKeys, marks);
    hits.enabled = marks.HighlightHits;
    // Without a usable stored colour the present highlight colour stays.
    if (auto c = StoredColor(marks.HighlightColor)) hits.color = *c;
    Guarded([this, &viewer] {
      ViewerPrefs->NoteStoredColors(viewer);
      ViewerPrefs->ApplyViewerColors();
    });

    SearchSettings = ReadSearchSettings(ini, dirs_.WriteDir());
    // Uses the search settings read just above, so the two lines cannot change places.
    ResultFile = PlaceResultFile(SearchSettings.Result_File, SearchSettings.LocalRF, dirs_.ExeDir);
    // Unlike the window and viewer settings, these start from the defaults of TSearchOptions, not
    // from the state of the controls.
    TSearchOptions options;
    ReadIniKeys(ini, kSearchOptionKeys, options);
    ApplySearchOptions(options);

    Guarded([this, &ini] { path_list_->FillPathCombo(ini); });
    SearchPage->ApplySearchSettings(SearchSettings);
    SearchHistory->Read(ini);
  }

  const TIniDocument access = TIniDocument::Load(dirs_.AccessFile);
  if (access.Exists()) {
    const TAdvanceSwitches sw = ReadAdvanceSwitches(access);
    TFeatureState st;
    // Records what is visible after the settings were applied; the switches are worked out from
    // this state.
    st.MNU_Option = MNU_Option->menuAction()->isVisible();
    st.MNU_BookMark = MNU_BookMark->menuAction()->isVisible();
    st.MNU_Print = MNU_Print->isVisible();
    // Print is enabled unless a rule disables it (a hidden item always reads as disabled).
    st.MNU_Print_Enabled = true;
    st.MNU_PrintSetup = MNU_PrintSetup->isVisible();
    st.BAR_Print = BAR_Print->isVisible();
    // Buttons are asked with isHidden() because isVisible() is false for any widget whose window
    // is not shown yet. isHidden() tells only whether the button itself was hidden.
    st.BT_Print = !BT_Print->isHidden();
    st.MNU_Open = MNU_Open->isVisible();
    st.BT_Open = !BT_Open->isHidden();
    st.MNU_CloseFile = MNU_CloseFile->isVisible();
    st.MNU_SAVE = MNU_SAVE->isVisible();
    st.MNU_ExportASCII = MNU_ExportASCII->isVisible();
    st.MNU_Helper = MNU_Helper->isVisible();
    st.BT_Edit = !BT_Edit->isHidden();
    st.BT_CfgDirBtn = !BT_CfgDirBtn->isHidden();
    st.MNU_Home = MNU_Home->isVisible();
    st.MNU_SrhDef = MNU_SrhDef->isVisible();
    st.MNU_PATHLIST = MNU_PATHLIST->isVisible();
    st.MNU_BuildIndex = MNU_BuildIndex->isVisible();
    st.BT_EXIT = !BT_EXIT->isHidden();
    // features_ has to be assigned first, since ApplyFeatureState() takes no argument and reads
    // it.
    features_ = ApplyFeatureSwitches(sw, MNU_MenuBar->isChecked(), st);
    ApplyFeatureState();
    // What the switches offer, whatever "Show Menu Options" hides: only those commands answer
    // their shortcuts.
    const TFeatureState offered = ApplyFeatureSwitches(sw, true, st);
    for (auto [item, on] : {std::pair{MNU_Open, offered.MNU_Open},
                            {MNU_SAVE, offered.MNU_SAVE},
                            {MNU_ExportASCII, offered.MNU_ExportASCII},
                            {MNU_CloseFile, offered.MNU_CloseFile},
                            {MNU_Print, offered.MNU_Print},
                            {MNU_PrintSetup, offered.MNU_PrintSetup},
                            {MNU_Helper, offered.MNU_Helper},
                            {MNU_SrhDef, offered.MNU_SrhDef},
                            {MNU_PATHLIST, offered.MNU_PATHLIST},
                            {MNU_Home, offered.MNU_Home}})
      SetWithdrawn(item, !on);
  }

  // Comes after ApplyFeatureState(), which fixes a locked window at the size it has at that
  // moment. Values other than 1 and 2 change nothing.
  if (window.WinState == 1)
    setWindowState(Qt::WindowMinimized);
  else if (window.WinState == 2)
    setWindowState(Qt::WindowMaximized);
  // Both the settings and the switches may have hidden menus, so the bar is judged only now, and
  // it disappears when no menu is left.
  UpdateMenuBarVisible();
}

// Begins with the file as it stands and changes only the window and search option keys in it. Both
// groups go out in a single Commit(). Viewer and start-up settings are not written here.
void TFM_PlatForm::MNU_SaveOptClick() {
  TIniDocument ini = TIniDocument::Load(dirs_.SettingsFile());
  WriteIniKeys(ini, kWindowKeys, CurrentWindowSettings());
  WriteIniKeys(ini, kSearchOptionKeys, CurrentSearchOptions());
  ini.Commit();
}

}  // namespace tevra
