/*
 * Fills the scanner's settings from a search request. ApplySearchRequest drives the work: it
 * converts accented characters to entities when the request calls for that, splits the resulting
 * text into keywords, then sets the combination, the word bounds and the two limits. The other
 * functions are stateless helpers that can be called alone. One symbol table serves both
 * directions, from character to entity and from entity back to character.
 */
#include "search/keyword_request.h"

#include "core/routines.h"

namespace tevra {
namespace {

struct SymbolRow {
  char32_t code_point;
  const char* entity;
};

// Searched from the first row.
constexpr SymbolRow kHTMLSymbolTable[] = {
    {0xC0, "&Agrave;"}, {0xE0, "&agrave;"}, {0xE1, "&aacute;"}, {0xC1, "&Aacute;"},
    {0xE2, "&acirc;"},  {0xE3, "&atilde;"}, {0xE5, "&aring;"},  {0xE4, "&auml;"},
    {0xC4, "&Auml;"},   {0xE9, "&eacute;"}, {0xEA, "&ecirc;"},  {0xE8, "&egrave;"},
    {0xEB, "&euml;"},   {0xF0, "&eth;"},    {0xE7, "&ccedil;"}, {0xEC, "&igrave;"},
    {0xED, "&iacute;"}, {0xEE, "&icirc;"},  {0xEF, "&iuml;"},   {0xF2, "&ograve;"},
    {0xF3, "&oacute;"}, {0xF4, "&ocirc;"},  {0xF5, "&otilde;"}, {0xF6, "&ouml;"},
    {0xD6, "&Ouml;"},   {0xF9, "&ugrave;"}, {0xFA, "&uacute;"}, {0xFB, "&ucirc;"},
    {0xFC, "&uuml;"},   {0xDC, "&Uuml;"},   {0xFD, "&yacute;"}, {0xFF, "&yuml;"},
    {0xE6, "&aelig;"},  {0xFE, "&thorn;"},  {0xF8, "&oslash;"}, {0xDF, "&szlig;"},
    {0xA9, "&copy;"},
};

}  // namespace

std::vector<std::string> SplitKeywords(const std::string& text, int search_type_index) {
  std::vector<std::string> keywords;
  if (search_type_index == kSearchTypePhrase) {
    keywords.push_back(text);
  } else {
    // Once a plus is present, blanks belong to the keywords: "red+dark blue" gives "red" and "dark
    // blue".
    SplitFields(text, keywords, text.find('+') != std::string::npos ? '+' : ' ');
  }
  return keywords;
}

TSearchType SearchTypeFromIndex(int search_type_index) {
  // A phrase also gets st_And; it is a single string, so "all" and "any" mean the same for it.
  return search_type_index == kSearchTypeAny ? st_Or : st_And;
}

std::string ConvertHTMLSymbols(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Only two-byte sequences (U+0080 to U+07FF) can be in the table.
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      // The lead byte gives five bits and the second byte six: C3 A9 becomes (0x03 << 6) | 0x29 =
      // 0xE9, which is "&eacute;".
      const char32_t cp =
          (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      const char* entity = nullptr;
      for (const SymbolRow& row : kHTMLSymbolTable) {
        if (row.code_point == cp) {
          entity = row.entity;
          break;
        }
      }
      if (entity != nullptr) {
        out += entity;
      } else {
        out.append(text, i, 2);
      }
      i += 2;
    } else {
      // ASCII, stray bytes and the bytes of longer sequences are copied one at a time, so they
      // come out unchanged.
      out += text[i];
      ++i;
    }
  }
  // The cut comes last because conversion lengthens the text: two bytes can become the eight of
  // "&Agrave;".
  return CutUtf8(out, 255);
}

char32_t HTMLSymbolCodePoint(const std::string& entity) {
  for (const SymbolRow& row : kHTMLSymbolTable) {
    // The comparison must keep case, since "&Agrave;" and "&agrave;" are different characters.
    if (entity == row.entity) return row.code_point;
  }
  return 0;
}

TFileCompType TextToFileComp(const std::string& text) {
  if (text == "=") return fctEqual;
  if (text == ">") return fctGreaterThan;
  if (text == "<") return fctLessThan;
  if (text == ">=") return fctGreaterThanOrEqual;
  if (text == "<=") return fctLessThanOrEqual;
  return fctNone;
}

TCharSet WholeWordDelimiters() {
  return MakeCharSet("\n\r !,./:?");
}

void ApplySearchRequest(const TSearchRequest& request, TFileScan& scan) {
  scan.Directory = request.Directory;
  scan.FileSpecs = request.FileSpecs;
  scan.IncSubDir = request.IncSubDir;
  // Both modes find entities themselves: visible text is compared decoded.
  const std::string text =
      request.ConvertSymbols && !request.AnyEncoding && !request.VisibleTextOnly
          ? ConvertHTMLSymbols(request.Keywords)
          : request.Keywords;
  // Splitting after conversion is harmless to the entities, which hold no plus, blank or quote.
  scan.SearchStrings = SplitKeywords(text, request.SearchTypeIndex);
  scan.SearchType = SearchTypeFromIndex(request.SearchTypeIndex);
  scan.CaseSense = request.CaseSense;
  scan.AnyEncoding = request.AnyEncoding;
  scan.VisibleTextOnly = request.VisibleTextOnly;
  scan.ShowSize = false;
  scan.ShowDate = false;
  scan.ShowAttr = false;
  if (request.WholeWord) {
    scan.DelimitersBefore = WholeWordDelimiters();
    scan.DelimitersAfter = WholeWordDelimiters();
    scan.SearchStringType = sst_Word;
  } else {
    // The delimiter sets keep their earlier contents here; they do not affect the outcome of a
    // normal search.
    scan.SearchStringType = sst_Normal;
  }
  // A zero limit resets both fields, so a scanner used before keeps no age test from its last
  // request. A limit with an unknown comparison text ends up as fctNone.
  if (request.FileAgeLimit != 0) {
    scan.FileAge = request.FileAgeLimit;
    scan.FileAgeComp = TextToFileComp(request.FileAgeCompText);
  } else {
    scan.FileAge = 0;
    scan.FileAgeComp = fctNone;
  }
  if (request.FileSizeLimit != 0) {
    scan.FileSize = request.FileSizeLimit;
    scan.FileSizeComp = TextToFileComp(request.FileSizeCompText);
  } else {
    scan.FileSize = 0;
    scan.FileSizeComp = fctNone;
  }
}

}  // namespace tevra
