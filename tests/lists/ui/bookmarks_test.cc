// Bookmarks in the real main window: the Bookmark menu, following a bookmark, Add Bookmark and
// the manager with its edit dialog, and what reaches the bookmark file when.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <vector>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "lists/ui/bookmark_editor.h"
#include "lists/ui/bookmark_manager.h"
#include "platform/prompts.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

using test::Ui;

class BookmarksTest : public test::TWindowTest {
 protected:
  // A window through its first activation; opened locations are recorded, not loaded.
  TFM_PlatForm& Make() {
    test::TRecordingWindow& w = TWindowTest::Make();
    on_modal_ = [this](QDialog& d) {
      if (d.objectName() == "TFM_BookMark") {
        auto& editor = static_cast<TFM_BookMark&>(d);
        if (edits_.empty()) return int(QDialog::Rejected);
        const auto [description, location] = edits_.front();
        edits_.erase(edits_.begin());
        editor.ED_BMDESC->setText(description);
        editor.ED_BMDEST->setText(location);
        return int(QDialog::Accepted);
      }
      auto& manager = static_cast<TFM_BMMgr&>(d);
      if (on_manager_) on_manager_(manager);
      return manager.result();
    };
    w.FormActivate();
    w.recorded_locations = &opened_;
    return w;
  }
  QStringList Entries() {
    QStringList captions;
    const QList<QAction*> items = Ui(*window_).MNU_BookMark->actions();
    for (qsizetype i = 3; i < items.size(); ++i) captions << items[i]->text();
    return captions;
  }
  QAction* Entry(int index) { return Ui(*window_).MNU_BookMark->actions().at(3 + index); }
  // Runs the manager with `steps`, which end it with a button.
  void Manage(std::function<void(TFM_BMMgr&)> steps) {
    on_manager_ = [steps](TFM_BMMgr& m) {
      m.setResult(QDialog::Rejected);  // the close box, unless a button ends it
      steps(m);
    };
    Ui(*window_).BookmarkManager1->trigger();
  }

  std::function<void(TFM_BMMgr&)> on_manager_;
  std::vector<std::pair<QString, QString>> edits_;
  QStringList opened_;
};

TEST_F(BookmarksTest, MenuShowsTheFirstTenAndTheManagerAllTwelve) {
  QByteArray file;
  for (int i = 0; i < 12; ++i)
    file += "docs/p" + QByteArray::number(i) + ".htm Page " + QByteArray::number(i) + " & more\r\n";
  Write("BOOKMARK.TXT", file);
  TFM_PlatForm& w = Make();
  ASSERT_EQ(Entries().size(), 10);
  EXPECT_TRUE(Ui(w).MNU_BMBAR->isVisible());
  EXPECT_EQ(Entries()[0], "Page 0 && more");  // shown with its "&"

  // A menu entry makes the executable's directory current first: relative names resolve there.
  QDir::setCurrent(QDir::tempPath());
  Entry(3)->trigger();
  EXPECT_EQ(QDir::currentPath() + "/", exe_dir_);
  EXPECT_EQ(opened_, QStringList{"docs/p3.htm"});

  Manage([](TFM_BMMgr& m) {
    EXPECT_EQ(m.List_BMS->count(), 12);
    m.Select(11);
    m.BT_Go->click();
  });
  EXPECT_EQ(opened_.last(), "docs/p11.htm");
  EXPECT_EQ(Entries().size(), 10);

  // Goto without a selection keeps the manager open and opens nothing.
  Manage([](TFM_BMMgr& m) {
    m.Select(-1);
    m.BT_Go->click();
    EXPECT_EQ(m.result(), QDialog::Rejected);
  });
  EXPECT_EQ(opened_.size(), 2);
}

TEST_F(BookmarksTest, AddBookmarkAppendsTheShownDocumentAtOnce) {
  Write("docs/bees.htm", "<html><head><title>Keeping Bees</title></head><body>x</body></html>");
  Write("BOOKMARK.TXT", "docs/a.htm A\r\n");
  TFM_PlatForm& w = Make();
  window_->recorded_locations = nullptr;
  w.OpenLocation(exe_dir_ + "docs/bees.htm");
  ASSERT_EQ(Ui(w).HTMLViewer1->DocumentTitle(), "Keeping Bees");

  Ui(w).AddBookmark1->trigger();
  EXPECT_EQ(Read("BOOKMARK.TXT"),
            "docs/a.htm A\r\n" + (exe_dir_ + "docs/bees.htm").toUtf8() + " Keeping Bees\r\n");
  EXPECT_EQ(Entries(), QStringList({"A", "Keeping Bees"}));
  EXPECT_EQ(Ui(w).PA_URL->text(), "Bookmark added: Keeping Bees");
  window_->recorded_locations = &opened_;
  Entry(1)->trigger();
  EXPECT_EQ(opened_, QStringList{exe_dir_ + "docs/bees.htm"});

  // Unsaved search results are not bookmarked.
  Ui(w).ED_Location->setText("TEVRA Results");
  Ui(w).AddBookmark1->trigger();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, "Please save your search results first before bookmarking");
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Confirmation);
  EXPECT_EQ(Entries().size(), 2);
}

TEST_F(BookmarksTest, AddingToTenEntriesShowsAnEleventhUntilTheMenuIsRebuilt) {
  QByteArray file;
  for (int i = 0; i < 10; ++i) file += "p" + QByteArray::number(i) + ".htm P\r\n";
  Write("BOOKMARK.TXT", file);
  TFM_PlatForm& w = Make();
  Ui(w).AddBookmark1->trigger();
  EXPECT_EQ(Entries().size(), 11);
  EXPECT_EQ(Entry(10)->data().toInt(), 10);
  Manage([](TFM_BMMgr& m) { EXPECT_EQ(m.List_BMS->count(), 11); });
  EXPECT_EQ(Entries().size(), 10);
}

TEST_F(BookmarksTest, ManagerActionsChangeOnlyMemoryUntilDone) {
  Write("BOOKMARK.TXT", "a.htm A\r\nb.htm B\r\nc.htm C\r\nd.htm D\r\ne.htm E\r\n");
  TFM_PlatForm& w = Make();
  Manage([this](TFM_BMMgr& m) {
    // Moves at the ends do nothing; a move takes the selection along.
    m.Select(0);
    m.BT_Up->click();
    m.Select(4);
    m.BT_Down->click();
    EXPECT_EQ(m.Selected(), 4);
    m.Select(1);
    m.BT_Down->click();
    EXPECT_EQ(m.Selected(), 2);
    // Deleting the last entry selects the new last one.
    m.Select(4);
    m.BT_Delete->click();
    EXPECT_EQ(m.Selected(), 3);
    edits_ = {{"Edited", "x.htm"}, {"New", "new.htm"}};
    m.Select(0);
    m.BT_Edit->click();
    m.BT_Add->click();
    EXPECT_EQ(m.Selected(), 0);
    m.BT_Go->click();  // Goto keeps the changes in memory only
  });
  EXPECT_EQ(Entries(), QStringList({"Edited", "C", "B", "D", "New"}));
  EXPECT_EQ(opened_, QStringList{"x.htm"});
  EXPECT_EQ(Read("BOOKMARK.TXT"), "a.htm A\r\nb.htm B\r\nc.htm C\r\nd.htm D\r\ne.htm E\r\n");

  // Add Bookmark appends to the old contents; Done writes the whole list in memory.
  Ui(w).AddBookmark1->trigger();
  EXPECT_EQ(Read("BOOKMARK.TXT"), "a.htm A\r\nb.htm B\r\nc.htm C\r\nd.htm D\r\ne.htm E\r\n \r\n");
  Manage([](TFM_BMMgr& m) { m.BT_OK->click(); });
  EXPECT_EQ(Read("BOOKMARK.TXT"),
            "x.htm Edited\r\nc.htm C\r\nb.htm B\r\nd.htm D\r\nnew.htm New\r\n \r\n");

  // Cancelled edits change nothing; deleting everything leaves no selection and an empty file.
  Manage([](TFM_BMMgr& m) {
    m.Select(0);
    m.BT_Edit->click();  // no answer queued: Cancel
    EXPECT_EQ(m.List_BMS->item(0)->text(), "Edited");
    while (m.List_BMS->count() > 0) {
      m.Select(0);
      m.BT_Delete->click();
    }
    EXPECT_EQ(m.Selected(), -1);
    m.BT_Delete->click();
    m.BT_OK->click();
  });
  EXPECT_EQ(Read("BOOKMARK.TXT"), "");
  EXPECT_TRUE(Entries().isEmpty());
}

// What acts on the chosen entry is greyed while none is chosen, also after the list had the
// keyboard focus (which marks a row without choosing it).
TEST_F(BookmarksTest, EntryCommandsAreGreyedWhileNoEntryIsChosen) {
  Write("BOOKMARK.TXT", "a.htm A\r\nb.htm B\r\n");
  Make();
  Manage([](TFM_BMMgr& m) {
    m.show();
    m.List_BMS->setFocus();
    QCoreApplication::processEvents();
    auto entry_commands = [&m] {
      return std::vector<bool>{m.BT_Up->isEnabled(),     m.BT_Down->isEnabled(),
                               m.BT_Delete->isEnabled(), m.BT_Edit->isEnabled(),
                               m.BT_Go->isEnabled(),     m.POP_Delete->isEnabled(),
                               m.POP_Edit->isEnabled()};
    };
    EXPECT_EQ(m.Selected(), -1);
    EXPECT_EQ(entry_commands(), std::vector<bool>(7, false));
    EXPECT_TRUE(m.BT_Add->isEnabled());
    EXPECT_TRUE(m.BT_OK->isEnabled());
    m.Select(1);
    EXPECT_EQ(entry_commands(), std::vector<bool>(7, true));
    m.BT_Delete->click();
    m.BT_Delete->click();
    EXPECT_EQ(m.Selected(), -1);
    EXPECT_EQ(entry_commands(), std::vector<bool>(7, false));
    m.BT_OK->click();
  });
}

TEST_F(BookmarksTest, FailedWritesLeaveMenuListsAndFileAsTheyWere) {
  Write("TEVRA.INI", "[StartUp]\nBookmark=" + exe_dir_.toUtf8() + "gone/BOOK.TXT\n");
  TFM_PlatForm& w = Make();
  EXPECT_TRUE(prompts_.asked.empty());  // a missing file is an empty list
  Ui(w).AddBookmark1->trigger();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Error);
  EXPECT_TRUE(prompts_.asked[0].text.startsWith("Unable to write to " + exe_dir_ + "gone/BOOK.TXT"))
      << prompts_.asked[0].text.toStdString();
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(Ui(w).MNU_BMBAR->isVisible());

  edits_ = {{"Kept", "k.htm"}};
  Manage([](TFM_BMMgr& m) {
    m.BT_Add->click();
    m.BT_OK->click();
    EXPECT_FALSE(m.result() == QDialog::Accepted);  // stays open after the error
  });
  EXPECT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(Entries(), QStringList{"Kept"});
}

TEST(BookmarkEditorTest, ABookmarkWithoutALocationIsRefused) {
  TFM_BookMark dialog;
  EXPECT_FALSE(dialog.BT_OK->isEnabled());
  dialog.ED_BMDEST->setText(QStringLiteral("  "));
  EXPECT_FALSE(dialog.BT_OK->isEnabled());
  dialog.ED_BMDEST->setText(QStringLiteral("a.htm"));
  EXPECT_TRUE(dialog.BT_OK->isEnabled());

  QString description = QStringLiteral("Kept"), location = QStringLiteral("k.htm");
  const bool stored = EditBookmark(
      nullptr,
      [](QDialog& d) {
        auto& editor = static_cast<TFM_BookMark&>(d);
        editor.ED_BMDESC->setText(QStringLiteral("Nowhere"));
        editor.ED_BMDEST->clear();
        return int(QDialog::Accepted);
      },
      description, location);
  EXPECT_FALSE(stored);
  EXPECT_EQ(description, "Kept");
  EXPECT_EQ(location, "k.htm");
}

}  // namespace
}  // namespace tevra
