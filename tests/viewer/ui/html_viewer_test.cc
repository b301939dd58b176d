/*
 * Drives a shown viewer through its own calls and reads the outcome from the Qt text browser
 * inside it and from the current file path. Markup loaded from memory is restyled step by step,
 * while fixture pages are loaded and a link is clicked with and without a handler.
 */
#include "viewer/ui/html_viewer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>

#include "support/view_driver.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

TEST(HtmlViewerTest, ShowsTextFromMemoryAndRedrawsOnEveryPreference) {
  THTMLViewer viewer;
  viewer.resize(400, 300);
  viewer.show();
  viewer.LoadFromString(
      "<center><h1>Heading</h1></center><ul>Some normal text.<li><a href=NoWhere>HotSpot "
      "Item</a><li><code>Code Text</code></ul>");
  auto* browser = viewer.findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->toPlainText().contains("HotSpot Item"));
  viewer.SetDefBackground(QColor("#ffffff"));
  viewer.SetDefFontName("DejaVu Serif");
  viewer.SetDefHotSpotColor(QColor("#00aa00"));
  EXPECT_EQ(browser->palette().color(QPalette::Base), QColor("#ffffff"));
  EXPECT_EQ(browser->document()->defaultFont().family(), "DejaVu Serif");
  // A cursor reports the format of the character before it, here the last letter of the match, so
  // the colour is read from the link text itself.
  QTextCursor at = browser->document()->find("HotSpot");
  EXPECT_EQ(at.charFormat().foreground().color(), QColor("#00aa00"));
  EXPECT_EQ(viewer.CurrentFile(), "");
}

TEST(HtmlViewerTest, FilesAndLinks) {
  THTMLViewer viewer;
  viewer.resize(600, 400);
  viewer.show();
  EXPECT_THROW(viewer.LoadFromFile(test::FixturePath("nothere.htm")), TViewerError);
  viewer.LoadFromFile(test::FixturePath("page1.htm"));
  // canonicalFilePath gives an empty string for a file that does not exist, so the fixture must be
  // there.
  EXPECT_EQ(viewer.CurrentFile(), QFileInfo(test::FixturePath("page1.htm")).canonicalFilePath());
  QString url;
  viewer.OnHotSpotTargetClick = [&](const QString&, const QString& u, bool& handled) {
    url = u;
    // Claiming the click keeps page1.htm loaded, which the check after the click relies on.
    handled = true;
  };
  ASSERT_TRUE(test::ClickLink(&viewer, "Page two"));
  EXPECT_EQ(url, "page2.htm");
  EXPECT_EQ(viewer.CurrentFile(), QFileInfo(test::FixturePath("page1.htm")).canonicalFilePath());
  viewer.OnHotSpotTargetClick = nullptr;
  ASSERT_TRUE(test::ClickLink(&viewer, "Page two"));
  EXPECT_EQ(viewer.CurrentFile(), QFileInfo(test::FixturePath("page2.htm")).canonicalFilePath())
      << "an unhandled link is followed";
}

}  // namespace
}  // namespace tevra
