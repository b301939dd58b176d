// The search page's settings as the settings file holds them (section "TEVRA"): texts of the
// page, the results file and its placement, and the switches that hide parts of the page.
#pragma once

#include <string>

#include "core/app_dirs.h"
#include "core/ini_keys.h"

namespace tevra {

inline constexpr const char* kDefaultHeading = "TEVRA HyperText Information Retrieval System";
inline constexpr const char* kDefaultSubHeading =
    "You may change the default headings by goto OPTIONS | Search Engine Preferences.";
inline constexpr const char* kDefaultStartCpt = "Start";
inline constexpr const char* kDefaultFileType = "*.htm";
inline constexpr const char* kDefaultResultName = "QXRESULT.HTM";
inline constexpr const char* kDefaultSrhBanner =
    "<H4><IMG SRC=%exedir%TEVRAJ.GIF><BR>You can change the color of screen by goto [OPTIONS | "
    "Viewer Perferences]. You may display your own message and logo here by goto [OPTIONS | "
    "Search Engine Preferences].</H4>";

struct TSearchSettings {
  std::string Heading;
  std::string SubHeading;
  std::string StartCpt;
  std::string FileType;
  std::string Directory;
  std::string Result_File;  // as stored; the results file itself follows the LocalRF rule
  long long LocalRF = 0;
  std::string SrhBanner;
  bool IncludeSub = false;
  bool HideDir = false;
  bool HideFT = false;
  bool HideAdv = false;
  bool DIR_RO = false;
  bool AnyEncoding = false;      // accented keywords found in every encoding and as entities
  bool VisibleTextOnly = false;  // HTML documents searched in the text a reader sees
  // The optional search index: used when ticked; kept in IndexFolder (empty: the user's cache
  // folder), or the one file IndexFile names (a vendor's prebuilt index, "%exedir%" expanded).
  // "Summary: text around the first hit" (else the beginning of the document) and "Order
  // results by: relevance" (else by path).
  bool SummaryAroundHit = false;
  bool RelevanceOrder = false;
  bool UseIndex = false;
  std::string IndexFolder;
  std::string IndexFile;
};

// In the order the Search Engine Preferences write them. "Directory" defaults to the user's home
// folder and "Result_File" to the results file in the program's folder, set before reading.
inline constexpr TIniKey<TSearchSettings> kSearchSettingKeys[] = {
    IniText("TEVRA", "Heading", &TSearchSettings::Heading, kDefaultHeading),
    IniText("TEVRA", "SubHeading", &TSearchSettings::SubHeading, kDefaultSubHeading),
    IniText("TEVRA", "StartCpt", &TSearchSettings::StartCpt, kDefaultStartCpt),
    IniText("TEVRA", "FileType", &TSearchSettings::FileType, kDefaultFileType),
    IniText("TEVRA", "Directory", &TSearchSettings::Directory, TIniKeepField{}),
    IniText("TEVRA", "Result_File", &TSearchSettings::Result_File, TIniKeepField{}),
    IniText("TEVRA", "SrhBanner", &TSearchSettings::SrhBanner, kDefaultSrhBanner),
    IniInteger("TEVRA", "LocalRF", &TSearchSettings::LocalRF, 1),
    IniBool("TEVRA", "IncludeSub", &TSearchSettings::IncludeSub, true),
    IniBool("TEVRA", "HideDir", &TSearchSettings::HideDir, false),
    IniBool("TEVRA", "DIR_RO", &TSearchSettings::DIR_RO, false).WrittenAs("Dir_RO"),
    IniBool("TEVRA", "HideAdv", &TSearchSettings::HideAdv, false),
    IniBool("TEVRA", "HideFT", &TSearchSettings::HideFT, false),
    IniBool("TEVRA", "AnyEncoding", &TSearchSettings::AnyEncoding, false),
    IniBool("TEVRA", "VisibleTextOnly", &TSearchSettings::VisibleTextOnly, false),
    // Written once a choice other than the default was made.
    IniBool("TEVRA", "SummaryAroundHit", &TSearchSettings::SummaryAroundHit, false)
        .WrittenWhenUsed(),
    IniBool("TEVRA", "RelevanceOrder", &TSearchSettings::RelevanceOrder, false).WrittenWhenUsed(),
    // The index keys appear once the index was asked for, so files of those who never did keep
    // their keys as they were.
    IniBool("TEVRA", "UseIndex", &TSearchSettings::UseIndex, false).WrittenWhenUsed(),
    IniText("TEVRA", "IndexFolder", &TSearchSettings::IndexFolder, "").WrittenWhenUsed(),
    IniText("TEVRA", "IndexFile", &TSearchSettings::IndexFile, "").ReadOnly(),
};

// Reads section "TEVRA" with the program's defaults.
inline TSearchSettings ReadSearchSettings(const TIniDocument& ini, const std::string& exe_dir) {
  TSearchSettings t;
  t.Directory = HomeDir();
  t.Result_File = exe_dir + kDefaultResultName;
  ReadIniKeys(ini, kSearchSettingKeys, t);
  return t;
}

// The search page's options that Save Options keeps (section "TEVRA"): the two ticks and the
// size and age filters.
struct TSearchOptions {
  bool ConvertSymbol = true;
  bool GetSummary = true;
  long long FSComp = 4;  // item of the size comparison: "=", ">", ">=", "<", "<="
  long long FSize = 32000;
  long long FGComp = 0;  // item of the age comparison, the same items
  long long FGDays = 0;
};

inline constexpr TIniKey<TSearchOptions> kSearchOptionKeys[] = {
    IniBool("TEVRA", "ConvertSymbol", &TSearchOptions::ConvertSymbol, true),
    IniBool("TEVRA", "GetSummary", &TSearchOptions::GetSummary, true),
    IniInteger("TEVRA", "FSComp", &TSearchOptions::FSComp, 4),
    IniInteger("TEVRA", "FSize", &TSearchOptions::FSize, 32000),
    IniInteger("TEVRA", "FGComp", &TSearchOptions::FGComp, 0),
    IniInteger("TEVRA", "FGDays", &TSearchOptions::FGDays, 0),
};

}  // namespace tevra
