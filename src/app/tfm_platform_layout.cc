// TFM_PlatForm, continued: the window as the user sees it change. The bar and menu toggles,
// the page toggle and its page change, the arrangement of the bars on resize, the feature
// switches applied to the items they govern, the window while a scan runs, and a locked window
// that comes back when minimised.
#include "app/tfm_platform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window_widgets.h"
#include "app/tfm_splash.h"
#include "app/window_events.h"
#include "browser/hit_finder.h"
#include "browser/ui/document_commands.h"
#include "browser/ui/history_controller.h"
#include "browser/ui/home_controller.h"
#include "browser/ui/link_controller.h"
#include "browser/ui/location_controller.h"
#include "browser/ui/viewer_prefs_dialog.h"
#include "core/color_text.h"
#include "core/command_words.h"
#include "core/ini_document.h"
#include "core/routines.h"
#include "core/version.h"
#include "lists/ui/bookmark_manager.h"
#include "lists/ui/dir_bar.h"
#include "lists/ui/helpers_controller.h"
#include "platform/color_map.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "platform/sound.h"
#include "search/file_scan.h"
#include "search/results_page.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"
#include "search/ui/search_prefs_dialog.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/html_viewer.h"
#include "viewer/ui/view_look.h"

namespace tevra {

void TFM_PlatForm::ApplyFeatureState() {
  const TFeatureState& st = features_;
  MNU_Option->menuAction()->setVisible(st.MNU_Option);
  MNU_BookMark->menuAction()->setVisible(st.MNU_BookMark);
  MNU_Print->setVisible(st.MNU_Print);
  MNU_Print->setEnabled(st.MNU_Print_Enabled);
  MNU_PrintSetup->setVisible(st.MNU_PrintSetup);
  BAR_Print->setVisible(st.BAR_Print);
  BT_Print->setVisible(st.BT_Print);
  MNU_Open->setVisible(st.MNU_Open);
  BT_Open->setVisible(st.BT_Open);
  MNU_CloseFile->setVisible(st.MNU_CloseFile);
  // Handing documents to other programs goes with opening files.
  for (QAction* a : {MNU_OpenSystem, MNU_OpenFolder}) {
    a->setVisible(st.MNU_Open);
    SetWithdrawn(a, !st.MNU_Open);
  }
  for (QAction* a : {POP_OpenSystem, POP_OpenFolder}) a->setVisible(st.MNU_Open);
  MNU_SAVE->setVisible(st.MNU_SAVE);
  MNU_ExportASCII->setVisible(st.MNU_ExportASCII);
  MNU_Helper->setVisible(st.MNU_Helper);
  BT_Edit->setVisible(st.BT_Edit);
  BT_CfgDirBtn->setVisible(st.BT_CfgDirBtn);
  MNU_Home->setVisible(st.MNU_Home);
  MNU_SrhDef->setVisible(st.MNU_SrhDef);
  MNU_PATHLIST->setVisible(st.MNU_PATHLIST);
  MNU_BuildIndex->setVisible(st.MNU_BuildIndex);
  BT_EXIT->setVisible(st.BT_EXIT);
  if (st.FixedFrame) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
  }
}

// ---------------------------------------------------------------------------------------------
// Bars, menus, pages

void TFM_PlatForm::MNU_ShowDirClick() {
  PA_ToolBar->setVisible(MNU_ViewToolBar->isChecked());
  PA_Location->setVisible(MNU_ShowLocation->isChecked());
  PA_DIRBTN->setVisible(MNU_DirBtn->isChecked());
  PA_URL->setVisible(MNU_ShowURL->isChecked());
}

void TFM_PlatForm::MNU_MenuBarClick() {
  const bool options_visible = MNU_Option->menuAction()->isVisible();
  const bool on = MNU_MenuBar->isChecked();
  for (QAction* menu : menuBar()->actions()) menu->setVisible(on);
  MNU_Option->menuAction()->setVisible(options_visible);
  UpdateMenuBarVisible();
}

void TFM_PlatForm::UpdateMenuBarVisible() {
  bool any = false;
  for (const QAction* menu : menuBar()->actions()) any = any || menu->isVisible();
  menuBar()->setVisible(any);
}

void TFM_PlatForm::BT_SearchClick() {
  NB_MAIN->setCurrentIndex(NB_MAIN->currentIndex() == 1 ? 0 : 1);
}

void TFM_PlatForm::NB_MAINPageChanged(int index) {
  const bool browsing = index == 0;
  const bool show = MNU_MenuBar->isChecked() && browsing;
  MNU_Find->menuAction()->setVisible(show);
  MNU_BookMark->menuAction()->setVisible(show);
  HistoryMenuItem->menuAction()->setVisible(show);
  UpdateMenuBarVisible();
  if (browsing) {
    BT_Search->setText(QStringLiteral("Search Screen"));
    // A page that was hidden while the window was resized gets its new size only as it is
    // shown: the bars are arranged once it has it.
    QTimer::singleShot(0, this, [this] {
      if (NB_MAIN->currentIndex() == 0) FormResize();
    });
  } else {
    BT_Search->setText(QStringLiteral("Browser Screen"));
    SearchPage->ED_SearchString->setFocus();
  }
}

void TFM_PlatForm::SetScanning(bool scanning) {
  // While a search runs, only STOP, Exit and what cannot disturb it (the bar toggles, copying,
  // the About window) stay enabled: nothing may leave the search page or change what it
  // searches.
  const std::initializer_list<QWidget*> buttons = {BT_Prev, BT_Next,  BT_Home,   BT_ReLoad,
                                                   BT_Open, BT_Print, BT_Search, BT_Edit};
  const std::initializer_list<QAction*> items = {MNU_Open,
                                                 MNU_SAVE,
                                                 Refresh1,
                                                 GoHome1,
                                                 MNU_ExportASCII,
                                                 MNU_CloseFile,
                                                 MNU_Print,
                                                 MNU_PrintSetup,
                                                 MNU_SrhToggle,
                                                 MNU_FindF2,
                                                 FindAgain1,
                                                 MNU_Back,
                                                 MNU_Forward,
                                                 MNU_Home,
                                                 MNU_PATHLIST,
                                                 Fonts,
                                                 MNU_Helper,
                                                 MNU_SrhDef,
                                                 MNU_BuildIndex,
                                                 MNU_BookMark->menuAction(),
                                                 HistoryMenuItem->menuAction()};
  if (scanning) {
    if (!held_.empty()) return;
    for (QWidget* b : buttons) held_.push_back({b, nullptr, b->isEnabled()});
    for (QAction* a : items) held_.push_back({nullptr, a, EnabledAsSet(a)});
    for (QWidget* b : buttons) b->setEnabled(false);
    for (QAction* a : items) a->setEnabled(false);
    return;
  }
  for (const THeld& h : held_) {
    if (h.widget) h.widget->setEnabled(h.enabled);
    if (h.item) h.item->setEnabled(h.enabled);
  }
  held_.clear();
  // Back and Next follow the history, which the results page just changed.
  BT_Prev->setEnabled(HTMLViewer1->BackButtonEnabled());
  BT_Next->setEnabled(HTMLViewer1->FwdButtonEnabled());
}

void TFM_PlatForm::FormResize() {
  const int w = PA_Location->width();
  ED_Location->resize(std::max(0, w - 140), ED_Location->height());
  const int index_left =
      ED_Location->x() + ED_Location->width() - BT_Index->width() - BT_FindText->width() - 10;
  BT_Index->move(index_left, BT_Index->y());
  BT_FindText->move(index_left + BT_Index->width() + 2, BT_FindText->y());
  BT_FindNext->move(index_left + BT_Index->width() + BT_FindText->width() + 2, BT_FindNext->y());
  FitStatusTextToButtons(*PA_URL);
  if (ready_) Guarded([this] { dir_bar_->ArrangeDirButtons(); });
}

void TFM_PlatForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TFM_PlatForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A locked window offers no minimise button, but window managers minimise from their own
  // menus and keys as well: it comes straight back.
  if (event->type() == QEvent::WindowStateChange && features_.FixedFrame &&
      (windowState() & Qt::WindowMinimized)) {
    QTimer::singleShot(0, this, [this] {
      if (!features_.FixedFrame || !(windowState() & Qt::WindowMinimized)) return;
      setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
      show();
      raise();
      activateWindow();
    });
  }
}

}  // namespace tevra
