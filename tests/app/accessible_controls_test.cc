// Every control that shows only a picture says what it is: an accessible name for screen readers
// and a tooltip for the eye, in the main window and in every dialog its commands open; and Tab
// moves through each dialog as its controls read.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"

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

// The controls Tab reaches in `dialog`, in the order it reaches them, each "name (x,y)"; and
// where the chain goes against the reading order: columns split at `columns` (x positions) are
// read one after the other, each row by row from the left. Controls up to 8 pixels apart in
// height stand in one row.
std::vector<std::string> AgainstReadingOrder(QDialog& dialog, const std::vector<int>& columns) {
  struct TStop {
    std::string name;
    int column, x, y;
  };
  std::vector<TStop> stops;
  QWidget* at = dialog.nextInFocusChain();
  for (int guard = 0; at != &dialog && guard < 500; ++guard, at = at->nextInFocusChain()) {
    if (!at->isVisible() || !at->isEnabled() || !(at->focusPolicy() & Qt::TabFocus) ||
        at->window() != &dialog || at->focusProxy())
      continue;
    const QPoint p = at->mapTo(&dialog, QPoint(0, 0));
    int column = 0;
    while (column < static_cast<int>(columns.size()) && p.x() >= columns[column]) ++column;
    std::string name = at->objectName().toStdString();
    if (name.empty() && at->parentWidget()) name = at->parentWidget()->objectName().toStdString();
    stops.push_back({name, column, p.x(), p.y()});
  }
  std::vector<std::string> wrong;
  for (size_t i = 1; i < stops.size(); ++i) {
    const TStop& a = stops[i - 1];
    const TStop& b = stops[i];
    const bool same_row = std::abs(b.y - a.y) <= 8;
    const bool onward =
        b.column > a.column || (b.column == a.column && (b.y > a.y + 8 || (same_row && b.x > a.x)));
    if (!onward) wrong.push_back(a.name + " -> " + b.name);
  }
  return wrong;
}

class AccessibleControlsTest : public test::TWindowTest {};

TEST_F(AccessibleControlsTest, IconOnlyButtonsAreNamedAndDialogsTabInReadingOrder) {
  Access("[Advance]\nALL_Enabled=1\n");
  Settings("[Directory]\nButton0=Docs,%exedir%\n");
  TFM_PlatForm& w = Make();
  std::set<std::string> unnamed;
  std::set<std::string> dialogs;
  std::set<std::string> tab_order;
  const auto look_at = [&](QDialog& d) {
    dialogs.insert(d.objectName().toStdString());
    Unnamed(&d, unnamed);
    d.show();
    // Dialogs in columns: the sample of the viewer preferences and the panel beside it; the
    // find dialog's fields and its buttons; the bookmark list, its arrows and its buttons.
    std::vector<int> columns;
    if (QWidget* right = d.findChild<QWidget*>(QStringLiteral("PA_Right"))) columns = {right->x()};
    if (QWidget* next = d.findChild<QWidget*>(QStringLiteral("BT_FindNext"))) columns = {next->x()};
    if (QWidget* up = d.findChild<QWidget*>(QStringLiteral("BT_Up")))
      columns = {up->x(), up->x() + up->width()};
    for (const std::string& step : AgainstReadingOrder(d, columns))
      tab_order.insert(d.objectName().toStdString() + ": " + step);
  };
  on_modal_ = [&](QDialog& d) {
    look_at(d);
    // The bookmark manager's Add opens the bookmark editor.
    if (auto* add = d.findChild<QAbstractButton*>(QStringLiteral("BT_Add"))) add->click();
    d.hide();
    return int(QDialog::Rejected);
  };
  w.show();
  Unnamed(&w, unnamed);
  for (QAction* command : {Ui(w).Fonts, Ui(w).MNU_SrhDef, Ui(w).MNU_Helper, Ui(w).MNU_PATHLIST,
                           Ui(w).MNU_Home, Ui(w).BookmarkManager1})
    command->trigger();
  Ui(w).BT_CfgDirBtn->click();
  Ui(w).MNU_FindF2->trigger();
  // The find dialog stays open beside the window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<QDialog*>(top);
    if (top != &w && top->isVisible() && d) look_at(*d);
  }
  std::string seen;
  for (const std::string& d : dialogs) seen += d + " ";
  EXPECT_GE(dialogs.size(), 8u) << seen;
  EXPECT_THAT(unnamed, IsEmpty());
  EXPECT_THAT(tab_order, IsEmpty());
}

}  // namespace
}  // namespace tevra
