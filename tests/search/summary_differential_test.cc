// The title and summary of documents as read now against the reading that went from the start of
// each document to its first visible hit: byte for byte the same on a table of documents whose
// first occurrence lies where a reader does not see it, and on seeded random documents built
// around the read blocks' edges.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "search/document_summary.h"
#include "search/summary_reference.h"

namespace tevra {
namespace {

// A document held in memory, read through a descriptor as a file is.
class TMemoryFile {
 public:
  explicit TMemoryFile(const std::string& bytes) : fd_(::memfd_create("doc", MFD_CLOEXEC)) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  ~TMemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TMatchSettings Rules(std::vector<std::string> keywords, bool case_sense = false,
                     bool whole_word = false) {
  TMatchSettings rules;
  rules.SearchStrings = std::move(keywords);
  rules.CaseSense = case_sense;
  if (whole_word) {
    rules.SearchStringType = sst_Word;
    rules.DelimitersBefore = rules.DelimitersAfter = MakeCharSet(" ,.!?:;/<>\"'\n\r\t");
  }
  return rules;
}

// Compares both readings of `bytes`; the failure names the case.
void ExpectSame(const std::string& bytes, const TMatchSettings& rules, const std::string& what) {
  const TMemoryFile file(bytes);
  ASSERT_GE(file.fd(), 0);
  for (const bool around : {true, false}) {
    const TSummaryOptions options{&rules, around};
    const TDocumentSummary want = reference::ReadTitleAndSummaryOf(file.fd(), options);
    // Read from the file alone, and with its first blocks at hand as a search keeps them.
    const std::string head = bytes.substr(0, 30000 * (1 + bytes.size() % 3));
    for (const std::string_view given : {std::string_view(), std::string_view(head)}) {
      const TDocumentSummary got = ReadTitleAndSummaryOf(file.fd(), options, given);
      const std::string how = what + (around ? " (around the hit" : " (beginning") +
                              (given.empty() ? ")" : ", head given)");
      EXPECT_EQ(got.summary, want.summary) << how;
      EXPECT_EQ(got.title, want.title) << how;
      EXPECT_EQ(got.marked, want.marked) << how;
      EXPECT_EQ(got.title_hit, want.title_hit) << how;
    }
  }
}

std::string Filler(size_t bytes, unsigned seed) {
  static const char* const kWords[] = {"the",     "river",  "of",      "mountain",
                                       "and",     "garden", "harbour", "a",
                                       "village", "market", "station"};
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < bytes) {
    out += kWords[rng() % 11];
    out += rng() % 9 == 0 ? ".\n" : " ";
  }
  out.resize(bytes);
  return out;
}

// Where the first occurrence of "kestrel" hides, then one a reader sees.
TEST(SummaryDifferentialTest, FirstOccurrenceHiddenThenAVisibleOne) {
  const std::string head = "<html><head><title>Birds</title></head><body>\n";
  const std::vector<std::pair<const char*, std::string>> hiding = {
      {"in a tag", "<a href=\"kestrel.htm\">link</a>"},
      {"in the title", ""},
      {"in a style sheet", "<style>\n.kestrel { color: red }\n</style>"},
      {"in a script", "<SCRIPT type=x>var kestrel = 1;</SCRIPT>"},
      {"in an unclosed script", "<script>kestrel"},
      {"in a comment", "<!-- kestrel -->"},
      {"in an entity", "&kestrel;"},
      {"split by a tag", "kes<b>trel</b>"},
      {"after a lone <", "a < b kestrel"},
      {"after a lone >", "a > b kestrel"},
      {"in a tag across lines", "<img\r\nalt=kestrel\r\n>"},
      {"style without its end", "<style>x"},
      {"a stray end tag", "</script> kestrel"},
      {"script named like style", "<scripts>kestrel</scripts>"},
  };
  const TMatchSettings rules = Rules({"kestrel"});
  for (const auto& [what, hide] : hiding) {
    for (const size_t before :
         {size_t{0}, size_t{3990}, size_t{4090}, size_t{8185}, size_t{65530}}) {
      for (const size_t gap : {size_t{0}, size_t{1600}, size_t{9000}}) {
        const std::string title = std::string(what) == "in the title"
                                      ? "<html><head><title>The kestrel</title></head><body>\n"
                                      : head;
        const std::string doc = title + Filler(before, 1) + hide + Filler(gap, 2) +
                                " a kestrel hovers " + Filler(600, 3);
        ExpectSame(doc, rules,
                   std::string(what) + " before " + std::to_string(before) + " gap " +
                       std::to_string(gap));
        // And the document ending right after the hit.
        ExpectSame(title + Filler(before, 1) + hide + Filler(gap, 2) + " a kestrel", rules,
                   std::string(what) + " at the end, before " + std::to_string(before));
      }
    }
  }
}

// A hit at each place around the edges of the 4096-byte blocks and of the rounds of reading, at
// the start and at the end of the document.
TEST(SummaryDifferentialTest, HitAroundEveryReadEdge) {
  const TMatchSettings rules = Rules({"kestrel"});
  for (const size_t edge :
       {size_t{0}, size_t{4096}, size_t{8192}, size_t{12288}, size_t{65536}, size_t{69632}}) {
    for (int shift = -1600; shift <= 1600; shift += shift > -20 && shift < 20 ? 1 : 397) {
      const long at = static_cast<long>(edge) + shift;
      if (at < 0) continue;
      const std::string before = Filler(static_cast<size_t>(at), 4);
      for (const size_t after : {size_t{0}, size_t{700}}) {
        ExpectSame(before + "kestrel" + Filler(after, 5), rules,
                   "hit at " + std::to_string(at) + ", " + std::to_string(after) + " after");
      }
    }
  }
}

// More hidden occurrences than a round looks at, hits beyond the first megabyte, and markup cut
// by the end of a round of reading.
TEST(SummaryDifferentialTest, ManyHiddenOccurrencesFarHitsAndRoundEdges) {
  const TMatchSettings rules = Rules({"kestrel"});
  // A script tag cut by the end of the first round, an occurrence inside its name.
  for (size_t at = 8180; at <= 8192; ++at) {
    ExpectSame(Filler(at, 11) + "<SCRIPT>" + Filler(2000, 14) + "kestrel</SCRIPT>" +
                   Filler(3000, 15) + " then the kestrel" + Filler(900, 12),
               Rules({"cr", "kestrel"}), "script tag at " + std::to_string(at));
  }
  // Nothing visible follows a hit until its region's end, at a block's end within a round of a
  // document that ends in that round.
  for (size_t at = 10740; at <= 10770; ++at) {
    ExpectSame(Filler(at, 13) + "kestrel<a title=\"" + std::string(2000, 'x') + "\">end", rules,
               "long tag after a hit at " + std::to_string(at));
  }
  std::string hidden;
  for (int i = 0; i < 300; ++i) hidden += "<a href=kestrel" + std::to_string(i) + ">x</a> ";
  ExpectSame(hidden + " kestrel here " + Filler(500, 6), rules, "300 hidden, then a hit");
  ExpectSame(hidden + Filler(70000, 7) + " kestrel here", rules, "300 hidden, hit far on");
  std::string script = "<script>";
  for (int i = 0; i < 300; ++i) script += "kestrel; ";
  ExpectSame(script + "</script>" + Filler(9000, 8) + " kestrel here", rules, "300 in a script");
  ExpectSame(Filler(1100000, 9) + " kestrel here", rules, "beyond a megabyte");
  ExpectSame(Filler(1040000, 9) + " kestrel here" + Filler(20000, 10), rules, "near a megabyte");
}

// Seeded documents from pieces that hide or show occurrences of several keywords, in several
// encodings, of lengths that put them across the read edges.
TEST(SummaryDifferentialTest, SeededDocuments) {
  const std::vector<std::string> pieces = {
      "kestrel",
      "Kestrel",
      "KESTREL owl",
      "<p>",
      "</p>\r\n",
      "<br>",
      "</h2>",
      "<a href=\"kestrel\">",
      "</a>",
      "<title>",
      "</title>",
      "<style>",
      "</style>",
      "<script>",
      "</script>",
      "<STYLE type=\"text/css\">",
      "</SCRIPT >",
      "<!-- kestrel -->",
      "&kestrel;",
      "&amp;",
      "<",
      ">",
      "\n",
      "\r\n",
      "\t",
      "owl",
      "kestrels",
      "\xC3\xA9",
      "\xE9",
      "\xE2\x82\xAC",
      "\x80",
      std::string(1, '\0'),
      "<meta charset=\"windows-1252\">",
      "<meta charset=\"utf-8\">",
  };
  const std::vector<TMatchSettings> rule_sets = {
      Rules({"kestrel"}),
      Rules({"Kestrel"}, true),
      Rules({"kestrel", "owl"}),
      Rules({"owl", "kestrel owl"}),
      Rules({"kestrel"}, false, true),
      Rules({"caf\xC3\xA9", "kestrel"}),
  };
  std::mt19937 rng(20261221);
  for (int doc = 0; doc < 400; ++doc) {
    std::string bytes;
    const size_t target = doc % 10 == 0 ? 70000 + rng() % 20000 : rng() % 14000;
    const unsigned mood = rng() % 4;  // how much markup and how many hits
    while (bytes.size() < target) {
      if (rng() % (mood + 2) == 0) {
        bytes += pieces[rng() % pieces.size()];
      } else {
        bytes += Filler(1 + rng() % (mood == 0 ? 3000 : 300), static_cast<unsigned>(rng()));
      }
    }
    ExpectSame(bytes, rule_sets[static_cast<size_t>(doc) % rule_sets.size()],
               "seeded document " + std::to_string(doc));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace tevra
