// Rules that decide what a clicked link is: a web link, a file with a helper or a sound (by its
// extension), a program link with its argument, or the message pseudo-link. Pure functions on
// the link address as written in the document (UTF-8 bytes); the browser page's link controller
// applies them in order.
#pragma once

#include <cstddef>
#include <string>

namespace tevra {

// Command lines and program-link addresses are held in at most this many bytes.
inline constexpr size_t kMaxCommandLine = 255;

// A web link begins with "http" in any letter case (so "https:" and "httpfoo" count too).
bool IsWebLink(const std::string& url);

// The text from the last "." after the last "/", "\" or ":" to the end, lower-cased (ASCII) and
// cut to 10 bytes; empty when there is no such ".". An anchor stays part of it: "a.htm#x"
// gives ".htm#x".
std::string LinkExtension(const std::string& url);

struct TProgramLink {
  std::string target;    // the part before the separator
  std::string argument;  // the part after it
};

// Cuts the address to kMaxCommandLine bytes, then splits it at its first blank, else at its
// first "?". Without either the whole address is the target and the argument is empty.
TProgramLink SplitProgramLink(const std::string& url);

// The split for the message pseudo-link: as SplitProgramLink, except that a "?" before the first
// blank splits there, so that "SHOWMESSAGE?Hello world" carries the whole sentence.
TProgramLink SplitMessageLink(const std::string& url);

// True when the file name part of the expanded target is "SHOWMESSAGE" in any letter case.
bool IsMessageLink(const std::string& expanded_target);

// Replaces each "%" followed by two hexadecimal digits by that byte; any other "%" stays.
std::string DecodePercentEscapes(const std::string& text);

}  // namespace tevra
