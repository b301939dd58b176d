// The search page's settings as the settings file holds them (section "TEVRA"): texts of the
// page, the results file and its placement, and the switches that hide parts of the page.
#pragma once

#include <string>

#include "core/app_dirs.h"
#include "core/ini_file.h"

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
  bool UseIndex = false;
  std::string IndexFolder;
  std::string IndexFile;
};

// Reads section "TEVRA" with the program's defaults.
inline TSearchSettings ReadSearchSettings(const TIniFile& ini, const std::string& exe_dir) {
  const std::string s = "TEVRA";
  TSearchSettings t;
  t.Heading = ini.ReadString(s, "Heading", kDefaultHeading);
  t.SubHeading = ini.ReadString(s, "SubHeading", kDefaultSubHeading);
  t.StartCpt = ini.ReadString(s, "StartCpt", kDefaultStartCpt);
  t.FileType = ini.ReadString(s, "FileType", kDefaultFileType);
  t.Directory = ini.ReadString(s, "Directory", HomeDir());
  t.Result_File = ini.ReadString(s, "Result_File", exe_dir + kDefaultResultName);
  t.LocalRF = ini.ReadInteger(s, "LocalRF", 1);
  t.SrhBanner = ini.ReadString(s, "SrhBanner", kDefaultSrhBanner);
  t.IncludeSub = ini.ReadBool(s, "IncludeSub", true);
  t.HideDir = ini.ReadBool(s, "HideDir", false);
  t.HideFT = ini.ReadBool(s, "HideFT", false);
  t.HideAdv = ini.ReadBool(s, "HideAdv", false);
  t.DIR_RO = ini.ReadBool(s, "DIR_RO", false);
  t.AnyEncoding = ini.ReadBool(s, "AnyEncoding", false);
  t.VisibleTextOnly = ini.ReadBool(s, "VisibleTextOnly", false);
  t.UseIndex = ini.ReadBool(s, "UseIndex", false);
  t.IndexFolder = ini.ReadString(s, "IndexFolder", "");
  t.IndexFile = ini.ReadString(s, "IndexFile", "");
  return t;
}

}  // namespace tevra
