/*
 * Pins down how settings and search options travel between their structs and INI text through two
 * key tables. Each test reads a struct from a document, writes one through the same table and
 * compares the whole text, so key order, spelling and number format are all fixed. The writes go
 * into an existing document and update it in place, which is why later checks depend on what
 * earlier writes left there.
 */
#include "search/search_settings.h"

#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

TEST(SearchSettingKeys, DefaultsThenTheDialogsOrderAndSpellingThenBackAgain) {
  const TSearchSettings defaults = ReadSearchSettings(TIniDocument(), "/prog/");
  EXPECT_EQ(defaults.Heading, kDefaultHeading);
  EXPECT_EQ(defaults.SubHeading, kDefaultSubHeading);
  EXPECT_EQ(defaults.StartCpt, "Start");
  EXPECT_EQ(defaults.FileType, "*.htm");
  // The default result path is built from the folder passed in; a stored name such as R.HTM comes
  // back below without that prefix.
  EXPECT_EQ(defaults.Result_File, "/prog/QXRESULT.HTM");
  EXPECT_EQ(defaults.LocalRF, 1);
  EXPECT_EQ(defaults.SrhBanner, kDefaultSrhBanner);
  EXPECT_TRUE(defaults.IncludeSub);
  EXPECT_FALSE(defaults.HideDir || defaults.HideFT || defaults.HideAdv || defaults.DIR_RO);

  TSearchSettings s;
  s.Heading = "H";
  s.SubHeading = "S";
  s.StartCpt = "Go";
  s.FileType = "*.txt";
  s.Directory = "/d/";
  s.Result_File = "R.HTM";
  s.LocalRF = 3;
  s.SrhBanner = "B";
  s.HideDir = true;
  s.DIR_RO = true;
  s.HideFT = true;
  s.IndexFile = "/vendor/index";  // read, never written
  s.VisibleTextOnly = true;
  TIniDocument doc;
  WriteIniKeys(doc, kSearchSettingKeys, s);
  // IncludeSub was not set on the struct, so it is written as 0, although reading an empty
  // document gives true.
  EXPECT_EQ(doc.Text(),
            "[TEVRA]\nHeading=H\nSubHeading=S\nStartCpt=Go\nFileType=*.txt\nDirectory=/d/\n"
            "Result_File=R.HTM\nSrhBanner=B\nLocalRF=3\nIncludeSub=0\nHideDir=1\nDir_RO=1\n"
            "HideAdv=0\nHideFT=1\nAnyEncoding=0\nVisibleTextOnly=1\n");
  const TSearchSettings back = ReadSearchSettings(doc, "/prog/");
  EXPECT_EQ(back.Heading, "H");
  EXPECT_EQ(back.Result_File, "R.HTM");
  EXPECT_EQ(back.LocalRF, 3);
  EXPECT_FALSE(back.IncludeSub);
  EXPECT_TRUE(back.HideDir && back.HideFT && back.DIR_RO);
  EXPECT_FALSE(back.HideAdv || back.AnyEncoding);
  EXPECT_TRUE(back.VisibleTextOnly);

  // The index keys are written once the index is used, and from then on.
  s.UseIndex = true;
  WriteIniKeys(doc, kSearchSettingKeys, s);
  EXPECT_TRUE(doc.Text().ends_with("VisibleTextOnly=1\nUseIndex=1\n")) << doc.Text();
  // Reusing the same document matters: the key already holds 1, so leaving out a false value here
  // would keep the index switched on.
  s.UseIndex = false;
  WriteIniKeys(doc, kSearchSettingKeys, s);
  EXPECT_TRUE(doc.Text().ends_with("VisibleTextOnly=1\nUseIndex=0\n")) << doc.Text();
}

TEST(SearchOptionKeys, SaveOptionsKeepsTheTicksAndFilters) {
  TSearchOptions read;
  // Section and key names match in any case; 0x10 is read as hexadecimal 16, the non-number x
  // gives 4, and the absent ConvertSymbol reads as true.
  ReadIniKeys(TIniDocument::FromText("[tevra]\nfsize=0x10\nFSComp=x\nGetSummary=0\n"),
              kSearchOptionKeys, read);
  EXPECT_TRUE(read.ConvertSymbol);
  EXPECT_FALSE(read.GetSummary);
  EXPECT_EQ(read.FSComp, 4);
  EXPECT_EQ(read.FSize, 16);
  TIniDocument doc = TIniDocument::FromText("[TEVRA]\nHeading=mine\n");
  WriteIniKeys(doc, kSearchOptionKeys, read);
  // Heading is not in the option table, so it must survive the write; FSize goes out in decimal,
  // 16, not as the 0x10 it was read from.
  EXPECT_EQ(doc.Text(),
            "[TEVRA]\nHeading=mine\nConvertSymbol=1\nGetSummary=0\nFSComp=4\nFSize=16\n"
            "FGComp=0\nFGDays=0\n");
}

}  // namespace
}  // namespace tevra
