// The viewer preferences: the "Viewer Preferences" dialog (TFontForm) with its sample page,
// colour grids, colour and font choosers; and the window's commands around it, which hand the
// chosen fonts and colours to the document view and the search page, store them as defaults on
// request and switch images and the image cache.
#pragma once

#include <QDialog>
#include <QObject>
#include <QWidget>
#include <functional>
#include <string>

#include "browser/ui/document_commands.h"
#include "browser/viewer_settings.h"
#include "core/color_text.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tevra {

class THost;
class THTMLViewer;
class TFrameViewer;
class TPrompts;
struct TBrowserWidgets;

// A 4 x 4 grid of the sixteen explicit named colours. A pick with the left mouse button marks
// the colour and signals Change; other buttons pick nothing. No colour is marked at first.
class TColorGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TColorGrid(QWidget* parent = nullptr);

  static constexpr int kCells = 16;
  static TColor CellColor(int index);     // row by row: black, maroon, green, ... white
  int CellAt(const QPoint& point) const;  // -1 outside the cells
  QRect CellRect(int index) const;

  int ForegroundIndex() const { return foreground_; }  // -1: no colour marked
  void SetForegroundIndex(int index);
  TColor ForegroundColor() const;

  QSize sizeHint() const override;

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int foreground_ = -1;
};

class TFontForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFontForm(TPrompts& prompts, QWidget* parent = nullptr);

  // Loads the sample page into Viewer (run by the constructor).
  void FormCreate();
  // A colour grid was picked from: its colour, by the grid's tag, becomes the text (1),
  // background (2) or link (3) colour of Viewer; the grid's marking is switched off.
  void FntColorGridChange(QObject* sender);
  // "Color Palette": the system colour chooser, starting from the colour chosen last in this
  // dialog (black at first); the choice goes to the colour of the button's tag.
  void SpeedButton2Click(QObject* sender);
  void BT_PFONTClick();  // name and size of the proportional font (the size serves both fonts)
  void BT_FFONTClick();  // name of the fixed font only

  // The colours of Viewer as the settings file names them. SetColorValues gives the names of
  // the colours Viewer was given (system colours keep their names); picks replace them.
  void SetColorValues(TColor font_color, TColor hot_spot_color, TColor background);
  TColor FontColorValue() const { return font_color_; }
  TColor HotSpotColorValue() const { return hot_spot_color_; }
  TColor BackgroundValue() const { return background_; }

  // The colour of the marks on search hits; the button shows it.
  QColor HitColor() const { return hit_color_; }
  void SetHitColor(const QColor& color);
  void BT_HitColorClick();
  // Colour presets: "Dark" gives light text and links on a dark background and ticks "Use my
  // colours for every page", so that styled pages are dark too; "Standard" brings back the
  // system's colours and the pages' own.
  void BT_DarkColorsClick();
  void BT_StandardColorsClick();

  static const char* const kSamplePage;

  THTMLViewer* Viewer;
  QWidget* PA_Right;
  QLabel* Label5;
  TColorGrid* BGColorGrid;
  QPushButton* SpeedButton3;
  QLabel* Label2;
  TColorGrid* LinkColorGrid;
  QPushButton* SpeedButton4;
  QLabel* Label1;
  TColorGrid* FntColorGrid;
  QPushButton* SpeedButton2;
  QGroupBox* GroupBox1;
  QPushButton* BT_PFONT;
  QPushButton* BT_FFONT;
  QGroupBox* GB_Hits;
  QCheckBox* CHK_HighlightHits;  // "Highlight search hits"
  QPushButton* BT_HitColor;      // the colour of the marks
  QCheckBox* CHK_OwnColors;      // "Use my colours for every page"
  QPushButton* BT_DarkColors;
  QPushButton* BT_StandardColors;
  QCheckBox* CHK_Default;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 private:
  void SetColorByTag(int tag, TColor color);

  TPrompts& prompts_;
  QColor last_palette_color_ = Qt::black;
  TColor font_color_ = kClBtnText;
  TColor hot_spot_color_ = 0xFF0000;  // clBlue
  TColor background_ = kClBtnFace;
  QColor hit_color_;
};

// What ApplyViewerColors gives the document view's background, font and text colour to.
struct TViewerColorTargets {
  QWidget* SearchSheet = nullptr;  // the notebook's search page: the notebook colour shows there
  QWidget* PA_TEVS = nullptr;
  QWidget* CaseSenseCB = nullptr;
  QWidget* CHK_WholeWord = nullptr;
  QWidget* PA_UserSet = nullptr;
  QWidget* BOX_Advance = nullptr;
  QWidget* PA_Result = nullptr;
  THTMLViewer* HTML_MSG = nullptr;
};

// Writes the six viewer preferences to section "HTMLViewer1", in the file's order, and with
// `hits` the search-hit preference: "HighlightHits" (1 or 0) and "HighlightColor" (ColorText),
// all in one replacement of the file; "OwnColors" once it was used. Throws TIniWriteError when
// it fails.
void WriteViewerPrefs(const std::string& settings_file, const std::string& font_name,
                      const std::string& pre_font_name, TColor font_color, int font_size,
                      TColor link_color, TColor background, const THitHighlighting* hits = nullptr,
                      bool own_colors = false);

class TViewerPrefsController : public QObject {
  Q_OBJECT
 public:
  // `refresh` reloads the current document (Refresh); `run_modal` shows a dialog modally and
  // returns its result. Gives the document view the system's button text and face colours.
  TViewerPrefsController(THost& host, TBrowserWidgets& widgets, TViewerColorTargets targets,
                         std::function<void()> refresh, std::function<int(QDialog&)> run_modal,
                         QObject* parent = nullptr);

  // "&Viewer Preference": runs the dialog; on OK the view takes the choices, is refreshed,
  // hands them on (ApplyViewerColors) and, with "&Save as Default", they are stored. A refresh
  // that fails (the document is gone) is reported and the rest still happens.
  void FontsClick();
  // Background, proportional font and text colour of the document view to the search page.
  void ApplyViewerColors();
  // Learns the names of the view's colours from the stored settings where they match the view
  // (so a stored "clBtnFace" is written back as such); run once the settings were read.
  void NoteStoredColors(const TViewerSettings& stored);
  // The items have toggled their check marks; the view follows them.
  void MNU_DisplayImgClick();
  void MNU_ImgCacheClick();
  // The desktop's palette changed: the system colours among the view's are looked up again, the
  // search page takes them and the document is laid out again.
  void PaletteChanged();

  TColor FontColorValue() const { return font_color_; }
  TColor HotSpotColorValue() const { return hot_spot_color_; }
  TColor BackgroundValue() const { return background_; }

  // The search-hit preference the dialog edits along (may stay unset).
  void SetHitHighlighting(THitHighlighting* hits) { hits_ = hits; }

 private:
  THost& host_;
  TBrowserWidgets& widgets_;
  TViewerColorTargets targets_;
  std::function<void()> refresh_;
  std::function<int(QDialog&)> run_modal_;
  TColor font_color_ = kClBtnText;
  TColor hot_spot_color_ = 0xFF0000;  // clBlue
  TColor background_ = kClBtnFace;
  THitHighlighting* hits_ = nullptr;
  bool palette_change_due_ = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tevra
