// The search page's rules for turning what the user typed into scanner settings, shared by the
// search page and the command line: keyword splitting, the combination from the combo index,
// accented characters to HTML entities, comparison texts and the whole-word delimiters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/file_scan.h"
#include "search/matcher.h"

namespace tevra {

// Index of "the phrase" in the combination combo box ("any of the words (OR)" is 0, "all the
// words (AND)" 1).
constexpr int kSearchTypeAny = 0;
constexpr int kSearchTypeAll = 1;
constexpr int kSearchTypePhrase = 2;

// The phrase keeps the whole text; otherwise the text is split at "+" when it holds one, else
// at the blank (double quotes also separate; empty pieces are kept).
std::vector<std::string> SplitKeywords(const std::string& text, int search_type_index);

// st_Or for index 0, st_And for every other index.
TSearchType SearchTypeFromIndex(int search_type_index);

// Replaces the accented characters of the symbol table (UTF-8 input) by their entities; the
// result is cut at 255 bytes on a character boundary.
std::string ConvertHTMLSymbols(const std::string& text);

// The character of an entity of the symbol table ("&eacute;" gives U+00E9), else 0.
char32_t HTMLSymbolCodePoint(const std::string& entity);

// "=", ">", "<", ">=", "<=" to their comparison; any other text gives fctNone.
TFileCompType TextToFileComp(const std::string& text);

// Line feed, carriage return, blank, "!", ",", ".", "/", ":", "?".
TCharSet WholeWordDelimiters();

// What the search page holds when Start is pressed.
struct TSearchRequest {
  std::string Keywords;
  int SearchTypeIndex = kSearchTypeAny;
  bool CaseSense = false;
  bool WholeWord = false;
  // Not applied with AnyEncoding, which seeks entities anyway, nor with VisibleTextOnly, which
  // compares with entities decoded.
  bool ConvertSymbols = false;
  bool AnyEncoding = false;
  bool VisibleTextOnly = false;
  std::string Directory;  // already resolved, with a trailing separator
  std::string FileSpecs = "*.htm";
  bool IncSubDir = true;
  std::string FileSizeCompText;
  int64_t FileSizeLimit = 0;  // 0: no size test
  std::string FileAgeCompText;
  int32_t FileAgeLimit = 0;  // 0: no age test
};

// Copies a request onto the scanner (everything but starting it).
void ApplySearchRequest(const TSearchRequest& request, TFileScan& scan);

}  // namespace tevra
