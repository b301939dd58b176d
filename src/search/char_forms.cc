/*
 * Converts characters between code points and the forms found in documents, and maps letters
 * between cases. Two constant tables carry the data: the Windows-1252 one serves the byte
 * conversions and numeric references, the entity one serves the name lookups in both directions.
 * DecodeCharRef builds on both tables, while the UTF-8 and case functions are pure arithmetic on
 * ranges. The functions that return a code point, byte or length use 0 for "no such form", and the
 * decoders write their output argument only on success.
 */
#include "search/char_forms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tevra {
namespace {

// Code points of bytes 0x80 to 0x9F; 0 for the bytes without a character.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The name views a string literal, so copies of an entry and the names handed out by EntityName
// stay valid for the whole run.
struct Entity {
  std::string_view name;
  char32_t cp;
};

// The entities of HTML 4 and "apos".
constexpr Entity kEntities[] = {
    {"quot", 34},     {"amp", 38},      {"apos", 39},      {"lt", 60},        {"gt", 62},
    {"nbsp", 160},    {"iexcl", 161},   {"cent", 162},     {"pound", 163},    {"curren", 164},
    {"yen", 165},     {"brvbar", 166},  {"sect", 167},     {"uml", 168},      {"copy", 169},
    {"ordf", 170},    {"laquo", 171},   {"not", 172},      {"shy", 173},      {"reg", 174},
    {"macr", 175},    {"deg", 176},     {"plusmn", 177},   {"sup2", 178},     {"sup3", 179},
    {"acute", 180},   {"micro", 181},   {"para", 182},     {"middot", 183},   {"cedil", 184},
    {"sup1", 185},    {"ordm", 186},    {"raquo", 187},    {"frac14", 188},   {"frac12", 189},
    {"frac34", 190},  {"iquest", 191},  {"Agrave", 192},   {"Aacute", 193},   {"Acirc", 194},
    {"Atilde", 195},  {"Auml", 196},    {"Aring", 197},    {"AElig", 198},    {"Ccedil", 199},
    {"Egrave", 200},  {"Eacute", 201},  {"Ecirc", 202},    {"Euml", 203},     {"Igrave", 204},
    {"Iacute", 205},  {"Icirc", 206},   {"Iuml", 207},     {"ETH", 208},      {"Ntilde", 209},
    {"Ograve", 210},  {"Oacute", 211},  {"Ocirc", 212},    {"Otilde", 213},   {"Ouml", 214},
    {"times", 215},   {"Oslash", 216},  {"Ugrave", 217},   {"Uacute", 218},   {"Ucirc", 219},
    {"Uuml", 220},    {"Yacute", 221},  {"THORN", 222},    {"szlig", 223},    {"agrave", 224},
    {"aacute", 225},  {"acirc", 226},   {"atilde", 227},   {"auml", 228},     {"aring", 229},
    {"aelig", 230},   {"ccedil", 231},  {"egrave", 232},   {"eacute", 233},   {"ecirc", 234},
    {"euml", 235},    {"igrave", 236},  {"iacute", 237},   {"icirc", 238},    {"iuml", 239},
    {"eth", 240},     {"ntilde", 241},  {"ograve", 242},   {"oacute", 243},   {"ocirc", 244},
    {"otilde", 245},  {"ouml", 246},    {"divide", 247},   {"oslash", 248},   {"ugrave", 249},
    {"uacute", 250},  {"ucirc", 251},   {"uuml", 252},     {"yacute", 253},   {"thorn", 254},
    {"yuml", 255},    {"OElig", 338},   {"oelig", 339},    {"Scaron", 352},   {"scaron", 353},
    {"Yuml", 376},    {"fnof", 402},    {"circ", 710},     {"tilde", 732},    {"Alpha", 913},
    {"Beta", 914},    {"Gamma", 915},   {"Delta", 916},    {"Epsilon", 917},  {"Zeta", 918},
    {"Eta", 919},     {"Theta", 920},   {"Iota", 921},     {"Kappa", 922},    {"Lambda", 923},
    {"Mu", 924},      {"Nu", 925},      {"Xi", 926},       {"Omicron", 927},  {"Pi", 928},
    {"Rho", 929},     {"Sigma", 931},   {"Tau", 932},      {"Upsilon", 933},  {"Phi", 934},
    {"Chi", 935},     {"Psi", 936},     {"Omega", 937},    {"alpha", 945},    {"beta", 946},
    {"gamma", 947},   {"delta", 948},   {"epsilon", 949},  {"zeta", 950},     {"eta", 951},
    {"theta", 952},   {"iota", 953},    {"kappa", 954},    {"lambda", 955},   {"mu", 956},
    {"nu", 957},      {"xi", 958},      {"omicron", 959},  {"pi", 960},       {"rho", 961},
    {"sigmaf", 962},  {"sigma", 963},   {"tau", 964},      {"upsilon", 965},  {"phi", 966},
    {"chi", 967},     {"psi", 968},     {"omega", 969},    {"thetasym", 977}, {"upsih", 978},
    {"piv", 982},     {"ensp", 8194},   {"emsp", 8195},    {"thinsp", 8201},  {"zwnj", 8204},
    {"zwj", 8205},    {"lrm", 8206},    {"rlm", 8207},     {"ndash", 8211},   {"mdash", 8212},
    {"lsquo", 8216},  {"rsquo", 8217},  {"sbquo", 8218},   {"ldquo", 8220},   {"rdquo", 8221},
    {"bdquo", 8222},  {"dagger", 8224}, {"Dagger", 8225},  {"bull", 8226},    {"hellip", 8230},
    {"permil", 8240}, {"prime", 8242},  {"Prime", 8243},   {"lsaquo", 8249},  {"rsaquo", 8250},
    {"oline", 8254},  {"frasl", 8260},  {"euro", 8364},    {"image", 8465},   {"weierp", 8472},
    {"real", 8476},   {"trade", 8482},  {"alefsym", 8501}, {"larr", 8592},    {"uarr", 8593},
    {"rarr", 8594},   {"darr", 8595},   {"harr", 8596},    {"crarr", 8629},   {"lArr", 8656},
    {"uArr", 8657},   {"rArr", 8658},   {"dArr", 8659},    {"hArr", 8660},    {"forall", 8704},
    {"part", 8706},   {"exist", 8707},  {"empty", 8709},   {"nabla", 8711},   {"isin", 8712},
    {"notin", 8713},  {"ni", 8715},     {"prod", 8719},    {"sum", 8721},     {"minus", 8722},
    {"lowast", 8727}, {"radic", 8730},  {"prop", 8733},    {"infin", 8734},   {"ang", 8736},
    {"and", 8743},    {"or", 8744},     {"cap", 8745},     {"cup", 8746},     {"int", 8747},
    {"there4", 8756}, {"sim", 8764},    {"cong", 8773},    {"asymp", 8776},   {"ne", 8800},
    {"equiv", 8801},  {"le", 8804},     {"ge", 8805},      {"sub", 8834},     {"sup", 8835},
    {"nsub", 8836},   {"sube", 8838},   {"supe", 8839},    {"oplus", 8853},   {"otimes", 8855},
    {"perp", 8869},   {"sdot", 8901},   {"lceil", 8968},   {"rceil", 8969},   {"lfloor", 8970},
    {"rfloor", 8971}, {"lang", 9001},   {"rang", 9002},    {"loz", 9674},     {"spades", 9824},
    {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830},
};

// A copy of the table in byte order of the names, built once at the first call, because the table
// itself runs in code point order. Capitals sort before small letters, so "Alpha" and "alpha"
// remain separate entries.
const std::vector<Entity>& EntitiesByName() {
  static const std::vector<Entity> sorted = [] {
    std::vector<Entity> v(std::begin(kEntities), std::end(kEntities));
    std::sort(v.begin(), v.end(), [](const Entity& a, const Entity& b) { return a.name < b.name; });
    return v;
  }();
  return sorted;
}

// Setting bit 0x20 turns A-F into a-f and brings no other byte into that range.
bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Expects a byte that IsHexDigit accepts. For 'F', 0x46 becomes 0x66, and 0x66 - 0x61 + 10 gives
// 15.
unsigned HexValue(unsigned char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool IsAsciiAlpha(unsigned char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool IsAsciiAlnum(unsigned char c) {
  return IsAsciiAlpha(c) || (c >= '0' && c <= '9');
}

}  // namespace

char32_t Windows1252CodePoint(unsigned char byte) {
  // Outside 0x80 to 0x9F the byte value is the code point itself, as in Latin-1.
  if (byte < 0x80 || byte >= 0xA0) return byte;
  return kWindows1252High[byte - 0x80];
}

// Code points 0xA0 to 0xFF map to themselves and the rest are searched in the table: U+20AC sits
// at index 0 and gives 0x80. ASCII input gives 0, as it is in neither place.
unsigned char Windows1252Byte(char32_t cp) {
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
  for (int i = 0; i < 32; ++i) {
    // Empty slots hold 0, so without the first test code point 0 would match index 1 and come back
    // as 0x81.
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == cp)
      return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

char32_t NamedEntityCodePoint(std::string_view name) {
  const std::vector<Entity>& v = EntitiesByName();
  // The binary search must compare names just as the sort in EntitiesByName does. It yields the
  // first name not below the one sought, hence the equality test that follows.
  const auto it = std::lower_bound(v.begin(), v.end(), name,
                                   [](const Entity& e, std::string_view n) { return e.name < n; });
  return it != v.end() && it->name == name ? it->cp : 0;
}

std::string_view EntityName(char32_t cp) {
  // A linear scan in table order, which suits a lookup by code point without needing a second
  // index.
  for (const Entity& e : kEntities) {
    if (e.cp == cp) return e.name;
  }
  return {};
}

// Works range by range with fixed offsets, so the result does not depend on the locale. Comparing
// two folded code points ignores case.
char32_t FoldCase(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 0x20 : cp;
  // 0xE9 becomes 0xC9. The division sign 0xF7 is left out, since subtracting 0x20 would turn it
  // into the multiplication sign 0xD7.
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  // This letter's capital lies outside Latin-1, so the fixed offset does not apply.
  if (cp == 0xFF) return 0x178;
  if (cp >= 0x100 && cp <= 0x17F) {
    // Pairs of upper and lower case; the few letters without a one-to-one partner stay.
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
    // In these stretches the capital is even and its small letter is the next odd number: 0x101
    // folds to 0x100. In the others the capital is odd: 0x13A folds to 0x139.
    const bool odd_lower = (cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    if (odd_lower) return (cp & 1) ? cp - 1 : cp;
    // Already a capital, with its small letter at 0xFF; the parity rule below would wrongly turn
    // it into 0x177.
    if (cp == 0x178) return cp;
    return (cp & 1) ? cp : cp - 1;
  }
  // Final sigma 0x3C2 folds to the same capital as 0x3C3, because 0x3C2 - 0x20 = 0x3A2 is not a
  // letter.
  if (cp >= 0x3B1 && cp <= 0x3C9) return cp == 0x3C2 ? 0x3A3 : cp - 0x20;
  if (cp == 0x3AC) return 0x386;
  // The accented Greek vowels do not follow the 0x20 offset: 0x3AD - 0x25 = 0x388, and further
  // down 0x3CD - 0x3F = 0x38E.
  if (cp >= 0x3AD && cp <= 0x3AF) return cp - 0x25;
  if (cp == 0x3CA || cp == 0x3CB) return cp - 0x20;
  if (cp == 0x3CC) return 0x38C;
  if (cp == 0x3CD || cp == 0x3CE) return cp - 0x3F;
  if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
  // This second Cyrillic row has its capitals 0x50 lower, so 0x451 becomes 0x401.
  if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
  return cp;
}

// Mirrors the ranges of FoldCase, so a change to one needs the matching change in the other. The
// round trip is not exact for final sigma: 0x3C2 folds to 0x3A3, which comes back as 0x3C3.
char32_t LowerCase(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 0x20 : cp;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  // Has to come before the Latin Extended-A block, which would return 0x178 unchanged.
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x100 && cp <= 0x17F) {
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
    // The same stretches as in FoldCase, with the step reversed: 0x100 gives 0x101 here, and 0x139
    // gives 0x13A in the others.
    const bool odd_lower = (cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    if (odd_lower) return (cp & 1) ? cp : cp + 1;
    return (cp & 1) ? cp + 1 : cp;
  }
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  if (cp == 0x386) return 0x3AC;
  if (cp >= 0x388 && cp <= 0x38A) return cp + 0x25;
  if (cp == 0x3AA || cp == 0x3AB) return cp + 0x20;
  if (cp == 0x38C) return 0x3CC;
  if (cp == 0x38E || cp == 0x38F) return cp + 0x3F;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  return cp;
}

// The lead byte sets the length and the first bits, and each continuation byte adds six more. On a
// 0 result `cp` keeps its old value.
size_t DecodeUtf8(const unsigned char* p, size_t avail, char32_t& cp) {
  if (avail == 0) return 0;
  const unsigned char c = p[0];
  size_t len;
  char32_t v;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  // Checked before the continuation bytes are read, so a sequence cut off by the end of the buffer
  // is refused without reading past it.
  if (avail < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    v = (v << 6) | (p[k] & 0x3F);
  }
  // Rejects what the lead byte alone cannot: E0 80 80 is an overlong form of 0, ED A0 80 gives the
  // surrogate 0xD800, and F4 90 80 80 gives 0x110000. Two-byte forms need no test, as leads below
  // 0xC2 were refused above.
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
      (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  cp = v;
  return len;
}

// Nothing is checked here: the caller passes a valid code point and a buffer with room for four
// bytes. U+20AC is written as E2 82 AC.
size_t EncodeUtf8(char32_t cp, unsigned char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

size_t DecodeCharRef(const unsigned char* p, size_t avail, char32_t& cp) {
  // The shortest references, such as "&lt;", take four bytes; this also makes the reads of p[1]
  // and p[2] below stay within the buffer.
  if (avail < 4 || p[0] != '&') return 0;
  const size_t limit = std::min(avail, kMaxCharRefLength);
  if (p[1] == '#') {
    const bool hex = p[2] == 'x' || p[2] == 'X';
    size_t i = hex ? 3 : 2;
    const size_t first = i;
    uint32_t value = 0;
    // Eight digits bound the value to 0xFFFFFFFF, so it cannot overflow 32 bits. "&#xE9;" gives 14
    // * 16 + 9 = 233.
    while (i < limit && i - first < 8 && (hex ? IsHexDigit(p[i]) : (p[i] >= '0' && p[i] <= '9'))) {
      value = hex ? value * 16 + HexValue(p[i]) : value * 10 + (p[i] - '0');
      ++i;
    }
    // Refuses a reference without digits or without its semicolon. A ninth digit also ends here,
    // because it stands where the semicolon must be. The limit is tested before p[i] is read.
    if (i == first || i >= limit || p[i] != ';') return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (value >= 0x80 && value <= 0x9F) {
      // "&#150;" is 0x96, index 22, and becomes 0x2013. A slot holding 0, as for 129, leaves the
      // number as it is.
      const char32_t mapped = kWindows1252High[value - 0x80];
      if (mapped != 0) value = mapped;
    }
    cp = value;
    return i + 1;
  }
  if (!IsAsciiAlpha(p[1])) return 0;
  // The name starts at p[1] and may have ten characters, which puts the semicolon at p[11] at the
  // latest, the last byte within the limit. For "&eacute;" the scan stops at 7, the name has 6
  // characters and the length returned is 8.
  size_t i = 2;
  while (i < limit && i <= 10 && IsAsciiAlnum(p[i])) ++i;
  if (i >= limit || p[i] != ';') return 0;
  const char32_t value =
      NamedEntityCodePoint(std::string_view(reinterpret_cast<const char*>(p + 1), i - 1));
  if (value == 0) return 0;
  cp = value;
  return i + 1;
}

bool IsHtmlFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder, so "site.html/readme" has no extension.
  // Both slash and backslash count as separators.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // Only A-Z are lowered, independent of the locale, so "PAGE.HTML" matches the lower-case list.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  static constexpr std::string_view kHtml[] = {"htm", "html", "shtm", "shtml", "xhtml",
                                               "xht", "php",  "asp",  "aspx",  "jsp"};
  return std::find(std::begin(kHtml), std::end(kHtml), ext) != std::end(kHtml);
}

}  // namespace tevra
