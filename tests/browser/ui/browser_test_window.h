// A stand-in for the main window in tests of the browser controllers: a THost that records
// what it is asked, and the browser page's widgets made free-standing.
#pragma once

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "browser/ui/browser_widgets.h"
#include "browser/ui/frame_viewer.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "support/scripted_prompts.h"

namespace tevra::test {

class TTestHost : public THost {
 public:
  // Words RunCommandWord accepts; each one run is appended to `log` as "word <WORD>".
  QStringList command_words{"EXIT", "BACK",    "NEXT",  "PRINT",        "HOME",
                            "OPEN", "REFRESH", "TEVRA", "TEVRA RESULTS"};
  std::function<void(const QString&)> on_command_word;
  QStringList* log = nullptr;
  QString settings_file;
  QString status_text;
  QString caption;
  QStringList errors;
  QStringList opened;
  int page = 0;
  TScriptedPrompts prompts;
  QWidget window;

  void OpenLocation(const QString& location) override { opened << location; }
  bool RunCommandWord(const QString& word) override {
    if (!command_words.contains(word)) return false;
    if (log) *log << QStringLiteral("word ") + word;
    if (on_command_word) on_command_word(word);
    return true;
  }
  QString ExeDir() const override { return QStringLiteral("/"); }
  QString SettingsFile() const override { return settings_file; }
  QString ApplicationTitle() const override { return QStringLiteral("TEVRA"); }
  TPrompts& Prompts() override { return prompts; }
  QWidget* MainWindow() override { return &window; }
  int CurrentPage() const override { return page; }
  void ShowPage(int index) override { page = index; }
  void SetCaption(const QString& text) override { caption = text; }
  void SetStatusText(const QString& text) override { status_text = text; }
  void ReportError(const QString& text) override { errors << text; }
  int RunModal(QDialog&) override { return 0; }
};

// The widgets of the browser page, owned here.
struct TTestBrowserPage {
  TTestBrowserPage() {
    viewer = new TFrameViewer(&root);
    viewer->resize(700, 500);
    w.HTMLViewer1 = viewer;
    w.ED_Location = new QLineEdit(&root);
    w.EDIT_Clipboard = new QLineEdit(&root);
    w.EDIT_Clipboard->hide();
    w.NB_MAIN = new QTabWidget(&root);
    w.BT_Prev = new QToolButton(&root);
    w.BT_Next = new QToolButton(&root);
    w.BT_ReLoad = new QToolButton(&root);
    w.BT_Search = new QToolButton(&root);
    auto action = [this](const char* name) {
      auto* a = new QAction(&root);
      a->setObjectName(QString::fromLatin1(name));
      return a;
    };
    w.MNU_Back = action("MNU_Back");
    w.MNU_Forward = action("MNU_Forward");
    w.POP_Back = action("POP_Back");
    w.POP_Forward = action("POP_Forward");
    w.POP_CopyLink = action("POP_CopyLink");
    w.POP_CopyLink->setVisible(false);
    w.Copy2 = action("Copy2");
    w.PopupMenu1 = new QMenu(&root);
    history_menu = new QMenu(&root);
    w.HistoryMenuItem = history_menu->menuAction();
    for (size_t i = 0; i < w.HistoryItems.size(); ++i) {
      w.HistoryItems[i] = new QAction(history_menu);
      w.HistoryItems[i]->setVisible(false);
      history_menu->addAction(w.HistoryItems[i]);
    }
    w.MNU_MenuBar = action("MNU_MenuBar");
    w.MNU_MenuBar->setCheckable(true);
    w.MNU_MenuBar->setChecked(true);
    w.MNU_ImgCache = action("MNU_ImgCache");
    w.MNU_DisplayImg = action("MNU_DisplayImg");
    root.resize(800, 600);
    root.show();
  }

  QWidget root;
  TFrameViewer* viewer;
  QMenu* history_menu;
  TBrowserWidgets w;
};

}  // namespace tevra::test
