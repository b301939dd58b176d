// Every command the access file governs: shown or not, enabled or not and whether its shortcut
// acts, without an access file and with "ALL_Enabled" on and off (offscreen).
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/main_window_widgets.h"
#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "platform/prompts.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"

namespace tevra {
namespace {

using test::Ui;

// Adds nothing of its own. The window, the temporary folder and the helpers that write files there
// come from test::TWindowTest.
class FeatureItemsTest : public test::TWindowTest {};

// Builds a new window for each case from freshly written files, then compares three separate
// things: what is shown, whether Print is enabled, and which keys trigger their command. They are
// kept apart because they can differ: without an access file Print is enabled, yet Ctrl+P does
// nothing.
TEST_F(FeatureItemsTest, EachGovernedItemIsShownEnabledAndReachableByKeyAsTheSwitchesSay) {
  // The settings text is appended after a "[Windows]" header, so it holds bare keys such as
  // MENUBAR=0. The access text is a whole file with its own section header.
  struct TCase {
    const char* what;
    const char* settings;
    const char* access;  // nullptr: no access file
    std::set<std::string> shown;
    bool print_enabled;
    std::set<std::string> keys;  // shortcuts that act
  };
  // Holds the same 18 names as the map of measured states below. The comparison walks that map, so
  // a name added here alone would not be checked.
  const std::set<std::string> all = {
      "MNU_Option",      "MNU_BookMark", "MNU_Print", "MNU_PrintSetup", "BAR_Print",
      "BT_Print",        "MNU_Open",     "BT_Open",   "MNU_CloseFile",  "MNU_SAVE",
      "MNU_ExportASCII", "MNU_Helper",   "BT_Edit",   "BT_CfgDirBtn",   "MNU_Home",
      "MNU_SrhDef",      "MNU_PATHLIST", "BT_EXIT"};
  // Turns on the eleven single switches while ALL_Enabled stays 0. The case that uses it expects
  // the same result as ALL_Enabled=1.
  const char* every_switch =
      "[Advance]\nALL_Enabled=0\nHTML_PRINT=1\nSHOW_OPTION=1\nHTML_OPEN=1\nLET_SAVE=1\n"
      "SEE_BOOKMARK=1\nXP_PLAIN=1\nAP_HELPER=1\nLet_ChangeDir=1\nSet_Home=1\nTEVRA_Default=1\n"
      "Set_PathList=1\n";
  // No access file and ALL_Enabled=0 are different cases: the first still shows BT_CfgDirBtn and
  // MNU_Home, the second leaves just BT_EXIT. With MENUBAR=0 a hidden MNU_Open still answers F2.
  const TCase cases[] = {
      {"no access file", "", nullptr, {"BT_CfgDirBtn", "MNU_Home", "BT_EXIT"}, true, {}},
      {"ALL_Enabled", "", "[Advance]\nALL_Enabled=1\n", all, true, {"F2", "Ctrl+P"}},
      {"ALL_Enabled, menus hidden",
       "MENUBAR=0\n",
       "[Advance]\nALL_Enabled=1\n",
       {"BAR_Print", "BT_Print", "BT_Open", "BT_Edit", "BT_CfgDirBtn", "MNU_Home", "BT_EXIT"},
       true,
       {"F2", "Ctrl+P"}},
      {"ALL_Enabled off", "", "[Advance]\nALL_Enabled=0\n", {"BT_EXIT"}, false, {}},
      {"every switch", "", every_switch, all, true, {"F2", "Ctrl+P"}},
      {"print and open, menus hidden",
       "MENUBAR=0\n",
       "[Advance]\nHTML_PRINT=1\nHTML_OPEN=1\n",
       {"MNU_Print", "MNU_PrintSetup", "BAR_Print", "BT_Print", "MNU_Open", "BT_Open",
        "MNU_CloseFile", "BT_EXIT"},
       true,
       {"F2", "Ctrl+P"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    window_.reset();  // the last case's window goes before its files change
    Write("TEVRA.INI", QByteArray("[Windows]\n") + c.settings);
    // The cases share one folder, so the access file of the case before has to go, or a case with
    // nullptr would still find it.
    QFile::remove(Path(QStringLiteral("QXACCESS.INI")));
    if (c.access) Write("QXACCESS.INI", c.access);
    TFM_PlatForm* w = &Make();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    const TMainWindowWidgets& ui = Ui(*w);

    // Menus are asked through menuAction(), because a QMenu itself is visible only while popped
    // up. Buttons use isHidden(), which tells their own state even when a parent is not on screen.
    const std::map<std::string, bool> shown = {
        {"MNU_Option", ui.MNU_Option->menuAction()->isVisible()},
        {"MNU_BookMark", ui.MNU_BookMark->menuAction()->isVisible()},
        {"MNU_Print", ui.MNU_Print->isVisible()},
        {"MNU_PrintSetup", ui.MNU_PrintSetup->isVisible()},
        {"BAR_Print", ui.BAR_Print->isVisible()},
        {"BT_Print", !ui.BT_Print->isHidden()},
        {"MNU_Open", ui.MNU_Open->isVisible()},
        {"BT_Open", !ui.BT_Open->isHidden()},
        {"MNU_CloseFile", ui.MNU_CloseFile->isVisible()},
        {"MNU_SAVE", ui.MNU_SAVE->isVisible()},
        {"MNU_ExportASCII", ui.MNU_ExportASCII->isVisible()},
        {"MNU_Helper", ui.MNU_Helper->isVisible()},
        {"BT_Edit", !ui.BT_Edit->isHidden()},
        {"BT_CfgDirBtn", !ui.BT_CfgDirBtn->isHidden()},
        {"MNU_Home", ui.MNU_Home->isVisible()},
        {"MNU_SrhDef", ui.MNU_SrhDef->isVisible()},
        {"MNU_PATHLIST", ui.MNU_PATHLIST->isVisible()},
        {"BT_EXIT", !ui.BT_EXIT->isHidden()}};
    // Checks both directions: a listed item must show and an unlisted one must not.
    for (const auto& [name, is_shown] : shown)
      EXPECT_EQ(is_shown, c.shown.count(name) == 1) << name;

    // Only Print has an enabled rule; every other item stays enabled.
    EXPECT_EQ(EnabledAsSet(ui.MNU_Print), c.print_enabled);
    for (QAction* item :
         {ui.MNU_PrintSetup, ui.MNU_Open, ui.MNU_CloseFile, ui.MNU_SAVE, ui.MNU_ExportASCII,
          ui.MNU_Helper, ui.MNU_Home, ui.MNU_SrhDef, ui.MNU_PATHLIST})
      EXPECT_TRUE(EnabledAsSet(item)) << item->objectName().toStdString();

    int opened = 0, printed = 0;
    QObject::connect(ui.MNU_Open, &QAction::triggered, [&] { ++opened; });
    QObject::connect(ui.MNU_Print, &QAction::triggered, [&] { ++printed; });
    // Shortcuts act in the active window, so the keys are sent after activation has been
    // confirmed.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F2);
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    // Expects exactly one trigger, so a key wired twice fails here as well as a dead one.
    EXPECT_EQ(opened, c.keys.count("F2") == 1 ? 1 : 0);
    EXPECT_EQ(printed, c.keys.count("Ctrl+P") == 1 ? 1 : 0);

    // Keys of commands that are always offered act whatever the switches: Ctrl+M here.
    const bool tick = ui.MNU_MenuBar->isChecked();
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
    // Compares with the state before the key, because the cases start with the menu bar both on
    // and off.
    EXPECT_NE(ui.MNU_MenuBar->isChecked(), tick);
  }
}

}  // namespace
}  // namespace tevra
