// Framesets of a document: the FRAMESET tree (rows and cols in pixels, percent and "*" shares,
// nested framesets, FRAME src and name) and how a length list divides the space of a frameset.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tevra {

struct TFrameLength {
  enum TKind { Pixels, Percent, Star } kind = Star;
  double value = 1;
  bool operator==(const TFrameLength&) const = default;
};

// "100, 20%, *, 2*": an empty list stands for one "*".
std::vector<TFrameLength> ParseFrameLengths(std::string_view text);
// Sizes for `lengths` in `total` pixels: pixels first, then percentages, the rest shared by the
// "*" entries by weight; when no "*" takes the rest, every size is scaled so they fill `total`.
std::vector<int> ComputeFrameSizes(const std::vector<TFrameLength>& lengths, int total);

struct TFrameSpec {
  bool is_frameset = false;
  // A frame:
  std::string src;  // as written
  std::string name;
  bool no_resize = false;
  // A frameset:
  std::vector<TFrameLength> rows, cols;
  std::vector<TFrameSpec> children;  // in document order, row by row
  bool border = true;                // false for frameborder=0/no or border=0
};

// Framesets nest at most this deep, within one document and across the documents of frames
// together; deeper ones are shown flattened (FlattenFrameset).
inline constexpr int kMaxFrameDepth = 8;
// A flattened frameset holds at most this many frames.
inline constexpr size_t kMaxFallbackFrames = 8;

// The outermost FRAMESET of a document, when it has one before any body content. The frameset
// at nesting level `max_depth` (the outermost is level 1) comes flattened, so the tree never
// gets deeper however the document nests.
std::optional<TFrameSpec> ParseFrameset(std::string_view html, int max_depth = kMaxFrameDepth);

// A frameset that nests too deep, as one frameset of rows showing its innermost frames: those
// at its greatest nesting depth, in document order, at most kMaxFallbackFrames.
TFrameSpec FlattenFrameset(const TFrameSpec& set);

}  // namespace tevra
