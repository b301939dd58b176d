#include "browser/link_rules.h"

#include "core/routines.h"

namespace tevra {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsWebLink(const std::string& url) {
  return url.size() >= 4 && LowerCase(url.substr(0, 4)) == "http";
}

std::string LinkExtension(const std::string& url) {
  const size_t separator = url.find_last_of("/\\:");
  const size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = url.rfind('.');
  if (dot == std::string::npos || dot < name_start) return std::string();
  return CutUtf8(LowerCase(url.substr(dot)), 10);
}

TProgramLink SplitProgramLink(const std::string& url) {
  const std::string address = CutUtf8(url, kMaxCommandLine);
  size_t separator = address.find(' ');
  if (separator == std::string::npos) separator = address.find('?');
  if (separator == std::string::npos) return {address, std::string()};
  return {address.substr(0, separator), address.substr(separator + 1)};
}

TProgramLink SplitMessageLink(const std::string& url) {
  const std::string address = CutUtf8(url, kMaxCommandLine);
  const size_t blank = address.find(' ');
  const size_t question = address.find('?');
  const size_t separator = question < blank ? question : blank;
  if (separator == std::string::npos) return {address, std::string()};
  return {address.substr(0, separator), address.substr(separator + 1)};
}

bool IsMessageLink(const std::string& expanded_target) {
  return UpperCase(FileNamePart(expanded_target)) == "SHOWMESSAGE";
}

std::string DecodePercentEscapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int high = -1, low = -1;
    if (text[i] == '%' && i + 2 < text.size()) {
      high = HexValue(text[i + 1]);
      low = HexValue(text[i + 2]);
    }
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tevra
