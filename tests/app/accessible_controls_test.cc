// Every control that shows only a picture says what it is: an accessible name for screen readers
// and a tooltip for the eye, in the main window and in every dialog its commands open.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"

namespace tevra {
namespace {

using test::Ui;
using ::testing::IsEmpty;

// "<window>/<button>" of each icon-only button in `root` without a name or a tooltip.
void Unnamed(QWidget* root, std::set<std::string>& out) {
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    // Qt's own parts (the menu bar's overflow button, a tab bar's scroll buttons) are left to it.
    const auto* tool = qobject_cast<QToolButton*>(b);
    const bool picture = !b->icon().isNull() || (tool && tool->arrowType() != Qt::NoArrow);
    if (!b->text().isEmpty() || !picture || b->objectName().startsWith("qt_") ||
        qobject_cast<QTabBar*>(b->parentWidget()))
      continue;
    if (b->accessibleName().isEmpty() || b->toolTip().isEmpty())
      out.insert(root->objectName().toStdString() + "/" +
                 (b->objectName().isEmpty()
                      ? std::string("(unnamed ") + b->metaObject()->className() + ")"
                      : b->objectName().toStdString()));
  }
}

TEST(AccessibleControlsTest, IconOnlyButtonsHaveANameAndATooltip) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& [name, text] :
       {std::pair{"QXACCESS.INI", "[Advance]\nALL_Enabled=1\n"},
        std::pair{"TEVRA.INI", "[Directory]\nButton0=Docs,%exedir%\n"}}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  TScriptedPrompts prompts;
  TFM_PlatForm w(ResolveAppDirs(dir.path().toStdString() + "/"), prompts, QStringList());
  std::set<std::string> unnamed;
  std::set<std::string> dialogs;
  w.SetModalRunner([&](QDialog& d) {
    dialogs.insert(d.objectName().toStdString());
    Unnamed(&d, unnamed);
    return int(QDialog::Rejected);
  });
  w.show();
  Unnamed(&w, unnamed);
  for (QAction* command : {Ui(w).Fonts, Ui(w).MNU_SrhDef, Ui(w).MNU_Helper, Ui(w).MNU_PATHLIST,
                           Ui(w).MNU_Home, Ui(w).BookmarkManager1})
    command->trigger();
  Ui(w).BT_CfgDirBtn->click();
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != &w && top->isVisible()) Unnamed(top, unnamed);
  EXPECT_GE(dialogs.size(), 5u);
  EXPECT_THAT(unnamed, IsEmpty());
}

}  // namespace
}  // namespace tevra
