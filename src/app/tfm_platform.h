// TFM_PlatForm: the main window. It owns everything that lives for the whole run (tool bar,
// notebook with the Browser and search pages, menus, bars, the document view, the idle timer),
// reads and saves the window's settings, applies the access file's feature switches, runs the
// start-up and activation sequences and is the THost through which the subsystem controllers
// reach each other.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_widgets.h"
#include "browser/home_settings.h"
#include "browser/ui/browser_widgets.h"
#include "browser/viewer_settings.h"
#include "core/app_dirs.h"
#include "core/command_words.h"
#include "core/feature_switches.h"
#include "core/start_options.h"
#include "core/window_settings.h"
#include "platform/host.h"
#include "search/search_settings.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tevra {

class TBookmarkController;
class TDirBarController;
class TDocumentCommands;
class TFrameViewer;
class THelpersController;
class THistoryController;
class TLocationController;
class THomeController;
class TLauncher;
class TLinkController;
class TPathListController;
class TSearchPage;
class TSoundPlayer;
class TFileScan;
class TWindowEvents;
class TSearchController;
class TSearchHistoryController;
class TSearchPrefsController;
class TViewerPrefsController;

// The window's widgets are a private base: the window owns them and builds them through
// main_window_widgets; nothing outside reaches them but by object name.
class TFM_PlatForm : public QMainWindow, public THost, private TMainWindowWidgets {
  Q_OBJECT
 public:
  // `arguments`: the command line without the program name. The window reads its settings
  // from `dirs` at once; nothing of it is shown until show().
  TFM_PlatForm(const TAppDirs& dirs, TPrompts& prompts, const QStringList& arguments,
               QWidget* parent = nullptr);
  ~TFM_PlatForm() override;

  // ---- THost ----
  void OpenLocation(const QString& location) override;
  bool RunCommandWord(const QString& word) override;
  QString ExeDir() const override;
  QString SettingsFile() const override;
  QString ApplicationTitle() const override { return app_title_; }
  TPrompts& Prompts() override { return prompts_; }
  QWidget* MainWindow() override { return this; }
  int CurrentPage() const override;
  void ShowPage(int index) override;
  void SetCaption(const QString& caption) override;
  void SetStatusText(const QString& text) override;
  QString StatusText() const override;
  void RepaintStatus() override;
  QString LocationText(const QString& file) const override;
  void SaveResultsPage(const QString& file) override;
  void ReportError(const QString& text) override;

  // ---- Window handlers ----
  // Writes the window's own options; throws TIniWriteError ("Unable to write to <file>").
  void MNU_SaveOptClick();
  // The activation sequence; the page reset and the start document only the first time.
  void FormActivate();
  // The user came back from another program: refresh when the Browser page shows, "Auto
  // Refresh Window" is ticked and no modal dialog is open.
  void AppActivate();
  // Starts the idle timer when "GoBack" is on (the event queue has run empty).
  void AppIdle();
  void BT_EXITClick();
  void BT_SearchClick();
  void AboutRoamKit1Click();
  // A later start of the program asked for this window (and to open `location`, or to run the
  // search it describes).
  void ReceiveHandoff(const std::optional<QString>& location);
  // Runs a search given on the command line on the search page, as if typed there and Start
  // pressed. A folder is taken only where the settings let the user change it.
  void RunStartSearch(const TStartSearch& search);

  const TAppDirs& Dirs() const { return dirs_; }
  TBrowserWidgets& BrowserWidgets() { return browser_widgets_; }
  bool Ready() const { return ready_; }
  bool NoExit() const { return features_.NoExit; }
  bool FixedFrame() const { return features_.FixedFrame; }
  const TFeatureState& Features() const { return features_; }
  // Link activation and the history (tests replace the program starter and the sound player).
  TLinkController& Links() { return *links_; }
  THistoryController& History() { return *history_; }
  // Bookmarks and the directory bar (tests replace the program starter of the bar).
  TBookmarkController& Bookmarks() { return *bookmarks_; }
  TDirBarController& DirBar() { return *dir_bar_; }
  // Find, copy, export, save as and print; the home command and the idle return.
  TDocumentCommands& DocumentCommands() { return *documents_; }
  THomeController& HomeCommands() { return *home_; }
  // Helper applications and the tool button.
  THelpersController& Helpers() { return *helpers_; }

  int RunModal(QDialog& dialog) override;
  // Replaces the modal step of every dialog the window and its controllers run.
  void SetModalRunner(std::function<int(QDialog&)> runner) { modal_runner_ = std::move(runner); }

  // ---- Held settings ----
  TSearchSettings SearchSettings;
  std::string ResultFile;
  TStartUpSettings StartUp;
  QString OpenDialogDir;  // initial directory of the open-file dialog
  std::vector<std::string> ResultLines;
  bool StopFlag = false;
  std::unique_ptr<TFileScan> FileScan1;
  // Declared after FileScan1, so it goes first.
  std::unique_ptr<TSearchController> SearchController;
  std::unique_ptr<TSearchPrefsController> SearchPrefs;  // "&Search Engine Preferences"
  TViewerPrefsController* ViewerPrefs = nullptr;        // child of the window
  TSearchHistoryController* SearchHistory = nullptr;    // child of the search page

 signals:
  // The window has closed for good (the program ends).
  void Closed();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControllers();
  void FormCreate();
  // Settings (tfm_platform_settings.cc).
  void ReadINISettings(const TIniDocument& settings);
  TWindowSettings CurrentWindowSettings() const;
  void ApplyWindowSettings(const TWindowSettings& settings);
  TViewerSettings CurrentViewerSettings() const;
  void ApplyViewerSettings(const TViewerSettings& settings);
  TSearchOptions CurrentSearchOptions() const;
  void ApplySearchOptions(const TSearchOptions& options);
  void ApplyFeatureState();
  bool FormCloseQuery() const;
  bool FormClose();
  void MNU_ShowDirClick();
  void MNU_MenuBarClick();
  void NB_MAINPageChanged(int index);
  void FormResize();
  void SetScanning(bool scanning);
  void UpdateMenuBarVisible();
  void RunCommand(TCommandWord command);
  void Trace(const QString& line) const;

  TAppDirs dirs_;
  TPrompts& prompts_;
  std::function<int(QDialog&)> modal_runner_;
  // What the controllers hold as their modal step: the window's RunModal.
  const std::function<int(QDialog&)> run_modal_ = [this](QDialog& d) { return RunModal(d); };
  QStringList arguments_;
  QString app_title_;
  TBrowserWidgets browser_widgets_;
  TFeatureState features_;
  bool ready_ = false;
  std::unique_ptr<TWindowEvents> events_;
  std::unique_ptr<TLauncher> launcher_;
  std::unique_ptr<TSoundPlayer> sound_player_;
  TLinkController* links_ = nullptr;       // child of the window
  THistoryController* history_ = nullptr;  // child of the window

  // Children of the window.
  TBookmarkController* bookmarks_ = nullptr;
  TDirBarController* dir_bar_ = nullptr;
  // Enabled states kept while a search runs.
  struct THeld {
    QWidget* widget;
    QAction* item;
    bool enabled;
  };
  std::vector<THeld> held_;
  TLocationController* locations_ = nullptr;
  TDocumentCommands* documents_ = nullptr;
  THomeController* home_ = nullptr;
  THelpersController* helpers_ = nullptr;
  TPathListController* path_list_ = nullptr;
};

}  // namespace tevra
