/*
 * Sorts and splits link addresses by plain string searches, without shared state; the two
 * splitters differ only in which separator wins.
 */
#include "browser/link_rules.h"

#include "browser/view_paths.h"
#include "core/routines.h"

namespace tevra {

bool IsWebLink(const std::string& url) {
  return url.size() >= 4 && LowerCase(url.substr(0, 4)) == "http";
}

std::string LinkExtension(const std::string& url) {
  const size_t separator = url.find_last_of("/\\:");
  const size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const size_t dot = url.rfind('.');
  // A dot in an earlier part does not count: in "site.com/page" the dot is at 4 and the name
  // starts at 9, so the result is empty.
  if (dot == std::string::npos || dot < name_start) return std::string();
  return CutUtf8(LowerCase(url.substr(dot)), 10);
}

TProgramLink SplitProgramLink(const std::string& url) {
  const std::string address = CutUtf8(url, kMaxCommandLine);
  size_t separator = address.find(' ');
  // A blank wins even after a "?": "a?b c" gives "a?b" and "c".
  if (separator == std::string::npos) separator = address.find('?');
  if (separator == std::string::npos) return {address, std::string()};
  return {address.substr(0, separator), address.substr(separator + 1)};
}

TProgramLink SplitMessageLink(const std::string& url) {
  const std::string address = CutUtf8(url, kMaxCommandLine);
  const size_t blank = address.find(' ');
  const size_t question = address.find('?');
  // npos is the largest size_t, so a missing character loses to a found one, and npos remains only
  // when both are missing.
  const size_t separator = question < blank ? question : blank;
  if (separator == std::string::npos) return {address, std::string()};
  return {address.substr(0, separator), address.substr(separator + 1)};
}

bool IsMessageLink(const std::string& expanded_target) {
  return UpperCase(FileNamePart(expanded_target)) == "SHOWMESSAGE";
}

std::string DecodePercentEscapes(const std::string& text) {
  return DecodePercent(text);
}

}  // namespace tevra
