// Cutting a long HTML text into slices the renderer can take one after the other, so a large
// document is shown while the rest of it is still being read. A slice ends just before the
// start tag of a block (a paragraph, heading, division, table, list and the like) at a place
// where no table, list, preformatted text, form control, frameset or embedded object is open:
// such content cannot be split without changing it. Inline and block elements still open at
// the cut (bold text, a font, a division) are opened again at the start of the next slice by
// their original start tags. A text without such places stays one slice, up to a most that the
// caller sets: beyond it a slice is cut where the text allows (before a tag, at a blank),
// whatever is open, so that no slice outgrows what a renderer can take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tevra {

struct THtmlSlice {
  size_t begin = 0, end = 0;  // byte offsets into the text
  std::string reopen;         // start tags to put before the slice's text
};

// Works on the bytes of any ASCII-compatible encoding (UTF-8, Windows-1252).
class THtmlSlicer {
 public:
  explicit THtmlSlicer(std::string_view html) : html_(html) {}
  // The next slice, ending at the first place to cut after `target` bytes (or at the end of
  // the text), and after at most `most` bytes; false once the text is used up.
  bool Next(size_t target, THtmlSlice& slice, size_t most = std::string_view::npos);
  // Where the next slice begins.
  size_t Pos() const { return pos_; }

 private:
  struct TOpen {
    std::string name;
    size_t begin, end;  // the start tag's text
    bool keeps_whole;   // no cut while it is open
  };
  std::string Reopen() const;
  // Where a slice that may not go past `limit` ends when no place to cut was found before it:
  // from `from` on and in the second half of the slice, before the last "<", else after the
  // last blank, else at `from` (just after a tag), else at `limit` itself.
  size_t ForcedCut(size_t from, size_t limit) const;

  std::string_view html_;
  size_t pos_ = 0;      // start of the next slice
  size_t scan_ = 0;     // where the tag scan goes on
  bool stuck_ = false;  // a place to cut can no longer be told: the rest is one slice
  std::vector<TOpen> open_;
};

}  // namespace tevra
