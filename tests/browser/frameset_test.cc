#include "browser/frameset.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

using L = TFrameLength;

TEST(FramesetTest, ParsesLengths) {
  EXPECT_EQ(ParseFrameLengths("100, 20%,*, 2*"),
            (std::vector<L>{{L::Pixels, 100}, {L::Percent, 20}, {L::Star, 1}, {L::Star, 2}}));
  EXPECT_EQ(ParseFrameLengths(""), (std::vector<L>{{L::Star, 1}}));
  EXPECT_EQ(ParseFrameLengths("0*,x"), (std::vector<L>{{L::Star, 1}, {L::Pixels, 0}}));
}

TEST(FramesetTest, ComputesSizes) {
  struct {
    const char* lengths;
    int total;
    std::vector<int> sizes;
  } cases[] = {
      {"100,*", 500, {100, 400}},
      {"20%,*", 500, {100, 400}},
      {"*,2*", 300, {100, 200}},
      {"100,20%,*", 1000, {100, 200, 700}},
      {"50%,50%", 301, {151, 150}},
      {"200,200", 100, {50, 50}},  // no "*": scaled to fit
      {"600,*", 500, {500, 0}},    // fixed lengths larger than the space
      {"*", 0, {0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComputeFrameSizes(ParseFrameLengths(c.lengths), c.total), c.sizes) << c.lengths;
}

TEST(FramesetTest, ParsesNestedFramesets) {
  auto layout = ParseFrameset(
      "<html><head><title>t</title><script>if (a<b) x='<frameset>';</script></head>"
      "<FRAMESET COLS='120,*' frameborder=0><FRAME SRC='nav.htm' NAME=nav noresize>"
      "<frameset rows='30%,*'><frame src=top.htm name=banner><frame src=\"a b.htm\"></frameset>"
      "<noframes><frame src=ignored.htm></noframes></FRAMESET></html>");
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->cols, (std::vector<L>{{L::Pixels, 120}, {L::Star, 1}}));
  EXPECT_EQ(layout->rows.size(), 1u);
  EXPECT_FALSE(layout->border);
  ASSERT_EQ(layout->children.size(), 2u);
  EXPECT_EQ(layout->children[0].src, "nav.htm");
  EXPECT_EQ(layout->children[0].name, "nav");
  EXPECT_TRUE(layout->children[0].no_resize);
  const TFrameSpec& inner = layout->children[1];
  ASSERT_TRUE(inner.is_frameset);
  ASSERT_EQ(inner.children.size(), 2u);
  EXPECT_EQ(inner.children[1].src, "a b.htm");
  EXPECT_EQ(inner.children[0].name, "banner");
}

TEST(FramesetTest, DocumentsWithBodiesHaveNone) {
  EXPECT_FALSE(ParseFrameset("<html><body><frameset><frame src=a></frameset>").has_value());
  EXPECT_FALSE(ParseFrameset("<p>text</p><frameset><frame src=a></frameset>").has_value());
  EXPECT_FALSE(ParseFrameset("").has_value());
  auto unclosed = ParseFrameset("<frameset rows=*><frame src=a.htm");
  ASSERT_TRUE(unclosed.has_value());
  EXPECT_EQ(unclosed->children.size(), 1u);
}

// `levels` framesets nested in one document, each with an outer frame; the innermost holds two.
std::string NestedFramesets(int levels) {
  std::string html;
  for (int i = 0; i < levels; ++i)
    html += "<frameset rows='*,*'><frame src=outer" + std::to_string(i) + ".htm>";
  html += "<frame src=inner1.htm><frame src=inner2.htm>";
  for (int i = 0; i < levels; ++i) html += "</frameset>";
  return html;
}

int SpecDepth(const TFrameSpec& set) {
  int deepest = 0;
  for (const TFrameSpec& child : set.children)
    if (child.is_frameset) deepest = std::max(deepest, SpecDepth(child));
  return deepest + 1;
}

// However deep a document nests its framesets, the tree stays within the limit and the
// frameset at the limit shows the innermost frames.
TEST(FramesetTest, DeepNestingIsFlattenedToTheInnermostFrames) {
  for (const int levels : {1, 7, 8, 9, 200, 100000}) {
    SCOPED_TRACE(levels);
    const auto layout = ParseFrameset(NestedFramesets(levels));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(SpecDepth(*layout), std::min(levels, kMaxFrameDepth));
    const TFrameSpec* last = &*layout;
    while (last->children.back().is_frameset) last = &last->children.back();
    // The frames of the innermost frameset: at the limit they stand alone in a flat frameset.
    ASSERT_EQ(last->children.size(), 3u);
    EXPECT_EQ(last->children[0].src, "outer" + std::to_string(levels - 1) + ".htm");
    EXPECT_EQ(last->children[2].src, "inner2.htm");
    EXPECT_EQ(last->rows.size(), levels < kMaxFrameDepth ? 2u : 3u);
  }
  // Flattening a parsed tree keeps its innermost frames, at most kMaxFallbackFrames of them.
  const TFrameSpec flat = FlattenFrameset(*ParseFrameset(NestedFramesets(3)));
  ASSERT_EQ(flat.children.size(), 3u);
  EXPECT_EQ(flat.children[0].src, "outer2.htm");
  std::string wide = "<frameset cols='" + std::string(40, '*') + "'>";
  for (int i = 0; i < 20; ++i) wide += "<frame src=f" + std::to_string(i) + ".htm>";
  EXPECT_EQ(FlattenFrameset(*ParseFrameset(wide + "</frameset>")).children.size(),
            kMaxFallbackFrames);
  // An unclosed deep frameset still ends with its frames.
  const auto unclosed =
      ParseFrameset(NestedFramesets(20).substr(0, NestedFramesets(20).find("</")));
  ASSERT_TRUE(unclosed.has_value());
  EXPECT_EQ(SpecDepth(*unclosed), kMaxFrameDepth);
}

}  // namespace
}  // namespace tevra
