/*
 * Checks the key tables kViewerKeys and kStartUpKeys in both directions. ReadIniKeys lays the
 * values found in an ini text over a struct that is already filled, and WriteIniKeys puts the
 * struct's values into a document without disturbing keys outside the table.
 */
#include <string>

#include <gtest/gtest.h>

#include "browser/home_settings.h"
#include "browser/viewer_settings.h"

namespace tevra {
namespace {

TEST(ViewerKeys, FontsKeepTheViewsValuesAndColoursStayUnsetWhenMissing) {
  // These values stand in for missing keys, and 11 also survives FontSize=abc, which is no number.
  TViewerSettings shown{"Serif", "Mono", "", 11, "", ""};
  ReadIniKeys(TIniDocument::FromText("[HTMLViewer1]\nFontColor=clRed\nFontSize=abc\n"), kViewerKeys,
              shown);
  EXPECT_EQ(shown.FontName, "Serif");
  EXPECT_EQ(shown.PreFontName, "Mono");
  EXPECT_EQ(shown.FontSize, 11);
  EXPECT_EQ(shown.FontColor, "clRed");
  EXPECT_EQ(shown.LinkColor, "");

  TIniDocument doc = TIniDocument::FromText("[HTMLViewer1]\r\nImgCache=0\r\n");
  WriteIniKeys(doc, kViewerKeys, TViewerSettings{"A", "B", "clBtnText", 14, "clBlue", "$00FFFFFF"});
  EXPECT_EQ(doc.Text(),
            "[HTMLViewer1]\r\nImgCache=0\r\nFontName=A\r\nPreFontName=B\r\nFontColor=clBtnText\r\n"
            "FontSize=14\r\nLinkColor=clBlue\r\nBackground=$00FFFFFF\r\n");
}

TEST(StartUpKeys, TheHomePageDialogWritesItsFiveKeysAndNotTheBookmarkFile) {
  TStartUpSettings s;
  s.BookmarkFile = "/settings/BOOKMARK.TXT";  // the default, known only at run time
  // "showtevs" is found although its case differs, and 0x1E is read as hexadecimal: 16 + 14 = 30.
  ReadIniKeys(TIniDocument::FromText("[StartUp]\nHOMEPAGE=index.htm\nIdleSec=0x1E\nshowtevs=1\n"),
              kStartUpKeys, s);
  EXPECT_EQ(s.HomePage, "index.htm");
  EXPECT_EQ(s.IdleSec, 30);
  EXPECT_TRUE(s.ShowTEVS);
  EXPECT_FALSE(s.LoadHome || s.GoBack);
  EXPECT_EQ(s.BookmarkFile, "/settings/BOOKMARK.TXT");

  TIniDocument doc = TIniDocument::FromText("[StartUp]\nHomePage=old.htm\nBookmark=/b.txt\n");
  s.LoadHome = true;
  // Keys already present change in place; missing ones follow after Bookmark in the table's order.
  WriteIniKeys(doc, kStartUpKeys, s);
  // An existing key keeps the spelling it has in the file.
  EXPECT_EQ(doc.Text(),
            "[StartUp]\nHomePage=index.htm\nBookmark=/b.txt\nLoadHome=1\nShowTEVS=1\nGoBack=0\n"
            "IdleSec=30\n");
  TIniDocument fresh;
  WriteIniKeys(fresh, kStartUpKeys, s);
  EXPECT_EQ(fresh.Text(),
            "[StartUp]\nLoadHome=1\nShowTEVS=1\nHOMEPAGE=index.htm\nGoBack=0\nIdleSec=30\n");
}

}  // namespace
}  // namespace tevra
