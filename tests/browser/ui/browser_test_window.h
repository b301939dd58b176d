// The browser page's widgets made free-standing, for tests of the browser controllers (the
// host they talk to is support/fake_host.h).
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
#include "platform/host.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/scripted_prompts.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra::test {

// The widgets of the browser page, owned here.
struct TTestBrowserPage {
  // Each widget gets root, or a menu under root, as its Qt parent, so destroying root deletes them
  // all. The pointers in w, viewer and history_menu own nothing and must not be deleted.
  TTestBrowserPage() {
    viewer = new TFrameViewer(&root);
    viewer->resize(700, 500);
    w.HTMLViewer1 = viewer;
    w.ED_Location = new QLineEdit(&root);
    w.EDIT_Clipboard = new QLineEdit(&root);
    // Hidden explicitly: root.show() below shows the other child widgets but leaves one hidden by
    // hand as it is.
    w.EDIT_Clipboard->hide();
    w.NB_MAIN = new QTabWidget(&root);
    w.BT_Prev = new QToolButton(&root);
    w.BT_Next = new QToolButton(&root);
    w.BT_ReLoad = new QToolButton(&root);
    w.BT_Search = new QToolButton(&root);
    // Builds an action under root whose object name equals its field name, so findChild can reach
    // it by that name.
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
    // The history entries belong to history_menu, start hidden, and fill the whole fixed-size
    // array so that no slot stays unset.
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
    // isVisible() on a child is true only while its ancestors are shown, so tests that ask it need
    // root on screen.
    root.show();
  }

  QWidget root;
  TFrameViewer* viewer;
  QMenu* history_menu;
  TBrowserWidgets w;
};

}  // namespace tevra::test
