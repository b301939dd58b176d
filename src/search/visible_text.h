// The text a reader sees in an HTML document, made block by block as the matcher reads it:
// tags, comments, declarations and SCRIPT and STYLE elements are left out, character
// references are decoded to UTF-8 and every run of blanks becomes one blank. Markup leaves a
// word edge behind: a mark on the next byte of the text. Tags that break a line (P, BR, TD,
// headings and the like) are a blank as well.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tevra {

// The blanks of HTML: blank, tab, line feed, form feed, carriage return.
inline bool IsHtmlBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether a tag name (lower case) breaks the line where it stands.
bool IsLineBreakingTag(const char* name, size_t len);

// The state of one document's reading, carried from block to block.
class TVisibleText {
 public:
  // Appends the visible text of `count` document bytes to `out` (room for count +
  // kMaxPending bytes needed) and marks in `edges` (same indexes as `out`, zeroed by the
  // caller) the bytes that follow markup. `last` flushes what is still pending at the end of
  // the document. Returns the number of bytes written.
  size_t Feed(const unsigned char* in, size_t count, bool last, unsigned char* out,
              unsigned char* edges);

  // Bytes a call may write beyond `count`: a reference pending from the last block, and the
  // slack of copying text in wide steps.
  static constexpr size_t kMaxPending = 32;

 private:
  // The end of the tag that begins at in[i] ("<" and a letter, or "</" and a letter) when it
  // ends within the block, with its name noted; 0 otherwise.
  size_t WholeTag(const unsigned char* in, size_t i, size_t count);

  enum State : uint8_t {
    kText,
    kLt,          // after "<"
    kLtSlash,     // after "</"
    kLtBang,      // after "<!"
    kLtBangDash,  // after "<!-"
    kTagName,
    kTag,         // attributes
    kTagAfterEq,  // after "=" of an attribute
    kTagQuoted,
    kComment,
    kDecl,     // "<!...>", "<?...>" and "</ ...>"
    kRawText,  // inside SCRIPT or STYLE
    kRawLt,
    kRawLtSlash,
    kRawNameEnd,
    kRef,  // after "&"
  };

  State state_ = kText;
  bool last_blank_ = false;
  bool pending_edge_ = false;
  bool end_tag_ = false;
  unsigned char quote_ = 0;
  uint8_t dashes_ = 0;
  uint8_t name_len_ = 0;  // capped; a longer name is no name the rules know
  uint8_t raw_len_ = 0;   // "script" or "style" while inside one
  uint8_t raw_match_ = 0;
  uint8_t ref_len_ = 0;
  char name_[12] = {};
  char raw_name_[8] = {};
  unsigned char ref_[12] = {};
};

}  // namespace tevra
