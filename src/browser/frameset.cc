/*
 * Turns frameset markup into a tree of TFrameSpec and divides a pixel length among the rows or
 * columns of one frameset. ParseFrameset walks the tags with a stack of open framesets; at the
 * depth limit it stops growing the stack and lets TInnermost gather the frames instead.
 * FlattenFrameset builds the same flat shape from a tree that is already parsed, so the two have
 * to keep the same rule for which frames survive. The length lists read here are what
 * ComputeFrameSizes later takes.
 */
#include "browser/frameset.h"

#include <cmath>
#include <cstdlib>

#include "browser/html_scan.h"

namespace tevra {

namespace {

// Cuts blanks and control characters at both ends. The cast to unsigned char matters where char is
// signed: a UTF-8 byte of 0x80 or more would be negative and be cut as if it were a blank.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

bool IsHeadTag(const std::string& name) {
  static const char* const kHead[] = {"html",  "head",   "title", "meta",     "link",
                                      "style", "script", "base",  "noscript", "basefont"};
  // End tags count like their start tags, so a closing head tag before the frameset does not end
  // the search for it.
  std::string bare = name[0] == '/' ? name.substr(1) : name;
  for (const char* h : kHead)
    if (bare == h) return true;
  return false;
}

void ApplyFramesetAttrs(const THtmlTag& tag, TFrameSpec& set) {
  set.is_frameset = true;
  if (const auto* rows = tag.Attr("rows")) set.rows = ParseFrameLengths(*rows);
  if (const auto* cols = tag.Attr("cols")) set.cols = ParseFrameLengths(*cols);
  // Without the attribute the list is still empty here; one "*" makes a single row or column that
  // takes the whole space.
  if (set.rows.empty()) set.rows = {TFrameLength{}};
  if (set.cols.empty()) set.cols = {TFrameLength{}};
  for (const char* key : {"frameborder", "border"}) {
    if (const auto* v = tag.Attr(key)) {
      std::string t = Trim(*v);
      // Either attribute can switch the border off and neither switches it back on: frameborder=0
      // with border=1 gives no border.
      if (t == "0" || t == "no" || t == "NO" || t == "No") set.border = false;
    }
  }
}

}  // namespace

std::vector<TFrameLength> ParseFrameLengths(std::string_view text) {
  std::vector<TFrameLength> out;
  size_t pos = 0;
  // The bound includes text.size() so that the empty item after a trailing comma is read too:
  // "100," gives 100 pixels and one "*", and an empty text gives one "*".
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) comma = text.size();
    std::string item = Trim(text.substr(pos, comma - pos));
    pos = comma + 1;
    TFrameLength len;
    if (item.empty() || item == "*") {
      len = {TFrameLength::Star, 1};
    } else if (item.back() == '*') {
      // atof reads the leading number and ignores the rest, so "2*" has weight 2; a weight that is
      // zero, negative or not a number becomes 1.
      double w = std::atof(item.c_str());
      len = {TFrameLength::Star, w > 0 ? w : 1};
    } else if (item.back() == '%') {
      len = {TFrameLength::Percent, std::max(0.0, std::atof(item.c_str()))};
    } else {
      len = {TFrameLength::Pixels, std::max(0.0, std::atof(item.c_str()))};
    }
    out.push_back(len);
    if (comma == text.size()) break;
  }
  if (out.empty()) out.push_back({});
  return out;
}

// For "100, 20%, *, 2*" in 500 pixels, the fixed entries take 100 and 100, and the remaining 300
// is split by weight into 100 and 200.
std::vector<int> ComputeFrameSizes(const std::vector<TFrameLength>& lengths, int total) {
  std::vector<double> sizes(lengths.size(), 0);
  if (total < 0) total = 0;
  double used = 0, stars = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const auto& l = lengths[i];
    if (l.kind == TFrameLength::Pixels) sizes[i] = l.value;
    if (l.kind == TFrameLength::Percent) sizes[i] = l.value * total / 100.0;
    if (l.kind == TFrameLength::Star) stars += l.value;
    used += sizes[i];
  }
  double rest = total - used;
  if (stars > 0 && rest > 0) {
    for (size_t i = 0; i < lengths.size(); ++i)
      if (lengths[i].kind == TFrameLength::Star) sizes[i] = rest * lengths[i].value / stars;
  } else if (used > 0) {
    // Reached when there is no "*" or the fixed sizes leave nothing over. 50% and 25% of 300 are
    // 150 and 75, stretched to 200 and 100; two entries of 300 pixels in 300 shrink to 150 each. A
    // "*" entry stays at 0 here.
    double scale = total / used;
    for (double& s : sizes) s *= scale;
  }
  // Round so that the sizes add up to exactly `total`.
  std::vector<int> out(sizes.size());
  // The running sum is rounded, not each size, so errors cannot pile up: three equal shares of 100
  // reach 33, 67 and 100, which gives 33, 34 and 33.
  double acc = 0;
  int given = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    acc += sizes[i];
    int upto = static_cast<int>(std::lround(acc));
    out[i] = upto - given;
    given = upto;
  }
  return out;
}

namespace {

// Gathers the innermost frames of a frameset nested too deep while it is parsed.
struct TInnermost {
  // Points into the parent's children, which must not grow while this is set; a null pointer means
  // that no flattening is under way.
  TFrameSpec* flat = nullptr;  // the flattened frameset being filled
  int depth = 0;               // nesting inside it: 1 in the frameset itself
  int kept_depth = 0;          // depth of the frames kept so far

  void Frame(TFrameSpec frame) {
    // A frame deeper than those kept replaces them all, and a shallower one is passed over: depths
    // 1, 2, 2, 1 leave the two frames at depth 2.
    if (depth > kept_depth) {
      flat->children.clear();
      kept_depth = depth;
    }
    if (depth == kept_depth && flat->children.size() < kMaxFallbackFrames)
      flat->children.push_back(std::move(frame));
  }
  void Finish() {
    // Replaces the lists read from the tag with one equal row for each frame kept, and one row
    // even when there is none.
    flat->rows.assign(flat->children.empty() ? 1 : flat->children.size(), TFrameLength{});
    flat->cols = {TFrameLength{}};
    flat = nullptr;
    depth = kept_depth = 0;
  }
};

// The depth reached and the list are shared by the whole recursion, so a deep frame in one branch
// clears shallower ones gathered from another.
void CollectInnermost(const TFrameSpec& set, int depth, int& kept_depth,
                      std::vector<TFrameSpec>& frames) {
  for (const TFrameSpec& child : set.children) {
    if (child.is_frameset) {
      CollectInnermost(child, depth + 1, kept_depth, frames);
      continue;
    }
    if (depth > kept_depth) {
      frames.clear();
      kept_depth = depth;
    }
    if (depth == kept_depth && frames.size() < kMaxFallbackFrames) frames.push_back(child);
  }
}

}  // namespace

TFrameSpec FlattenFrameset(const TFrameSpec& set) {
  TFrameSpec flat;
  flat.is_frameset = true;
  flat.border = set.border;
  // Frames directly in the set have depth 1, so starting from 0 lets the first frame found be kept
  // at any depth.
  int kept_depth = 0;
  CollectInnermost(set, 1, kept_depth, flat.children);
  flat.rows.assign(flat.children.empty() ? 1 : flat.children.size(), TFrameLength{});
  flat.cols = {TFrameLength{}};
  return flat;
}

std::optional<TFrameSpec> ParseFrameset(std::string_view html, int max_depth) {
  TTagScanner scanner(html);
  THtmlTag tag;
  // The pointers stay valid because only the innermost open frameset gains children; a parent's
  // vector can grow again only after the child's pointer has been popped.
  std::vector<TFrameSpec*> open;  // framesets being filled, outermost first
  TInnermost innermost;
  // The outermost frameset is opened without a depth check, so level 2 is the first that can be
  // flattened.
  if (max_depth < 2) max_depth = 2;
  TFrameSpec root;
  while (scanner.Next(tag)) {
    const std::string& name = tag.name;
    if (open.empty()) {
      if (name == "frameset") {
        ApplyFramesetAttrs(tag, root);
        open.push_back(&root);
        continue;
      }
      if (name == "script" || name == "style" || name == "title") {
        scanner.SkipRawText(name);
        continue;
      }
      if (IsHeadTag(name)) continue;
      return std::nullopt;  // body content came first
    }
    if (innermost.flat != nullptr) {
      // Inside a frameset nested too deep: only its innermost frames are kept.
      if (name == "frameset") {
        ++innermost.depth;
      } else if (name == "/frameset") {
        // The end tag that brings the depth back to 0 belongs to the flattened frameset itself;
        // after Finish the tags go to the frameset around it again.
        if (--innermost.depth == 0) innermost.Finish();
      } else if (name == "frame") {
        TFrameSpec frame;
        if (const auto* src = tag.Attr("src")) frame.src = Trim(*src);
        if (const auto* fname = tag.Attr("name")) frame.name = *fname;
        innermost.Frame(std::move(frame));
      } else if (name == "noframes" || name == "script" || name == "style") {
        scanner.SkipRawText(name);
      }
      continue;
    }
    if (name == "frameset") {
      TFrameSpec child;
      ApplyFramesetAttrs(tag, child);
      open.back()->children.push_back(std::move(child));
      // With a limit of 8 and seven framesets open, the new one is at level 8 and is flattened. It
      // is not put on the stack, since its end tag is consumed by the branch above.
      if (static_cast<int>(open.size()) + 1 >= max_depth) {
        innermost.flat = &open.back()->children.back();
        innermost.depth = 1;
        continue;
      }
      open.push_back(&open.back()->children.back());
    } else if (name == "/frameset") {
      open.pop_back();
      // The outermost frameset is closed; whatever follows it is not read.
      if (open.empty()) break;
    } else if (name == "frame") {
      TFrameSpec frame;
      if (const auto* src = tag.Attr("src")) frame.src = Trim(*src);
      if (const auto* fname = tag.Attr("name")) frame.name = *fname;
      frame.no_resize = tag.Attr("noresize") != nullptr;
      open.back()->children.push_back(std::move(frame));
    } else if (name == "noframes" || name == "script" || name == "style") {
      scanner.SkipRawText(name);
    }
  }
  // The document ended inside a flattened frameset; its rows still have to be matched to the
  // frames gathered.
  if (innermost.flat != nullptr) innermost.Finish();
  if (!root.is_frameset) return std::nullopt;
  return root;
}

}  // namespace tevra
