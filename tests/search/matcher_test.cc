/*
 * Checks the verdict of a keyword search over one file: 1 for a match, 0 for none and -1 for input
 * that cannot be read. Many tests go through Search, which sets up a fresh TFileScan for one file
 * in a temporary tree; others drive a scan directly for its events and buffer calls, or
 * TFileMatcher for hit counts and kept blocks. Files are read in blocks of 30000 bytes, and the
 * end of a block is carried in front of the next. Much of the input is therefore laid out so that
 * a keyword is cut by a block edge or ends exactly on it.
 */
#include "search/matcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

#include "search/file_scan.h"
#include "support/temp_tree.h"

namespace tevra {
namespace {

using testing::TempTree;

int32_t Search(const std::string& path, std::vector<std::string> strings, TSearchType type = st_Or,
               TStringSearchType word = sst_Normal, bool case_sense = false) {
  TFileScan scan;
  scan.SearchStrings = std::move(strings);
  scan.SearchType = type;
  scan.SearchStringType = word;
  scan.CaseSense = case_sense;
  return scan.SearchFile(path);
}

struct WordCase {
  std::string text;
  const char* needle;
  TStringSearchType word;
  bool case_sense;
  int32_t expected;
};

TEST(Matcher, WordRulesCaseAndZeroBytesWithDefaultDelimiters) {
  // sst_Prefix judges only the byte before an occurrence and sst_Suffix only the one after, so
  // uter is accepted in computer but not in computers. A rejected occurrence does not end the
  // search: in "disks disk," the second one gives the match. By default a parenthesis is no
  // delimiter.
  const WordCase cases[] = {
      {"a floppy disk.", "disk", sst_Word, false, 1},
      {"two disks", "disk", sst_Word, false, 0},
      {"the (disk) here", "disk", sst_Word, false, 0},
      {"disk", "disk", sst_Word, false, 1},  // the file's own ends are word edges
      {"disks disk,", "disk", sst_Word, false, 1},
      {"a computer", "comp", sst_Prefix, false, 1},
      {"a xcomputer", "comp", sst_Prefix, false, 0},
      {"a computer, b", "uter", sst_Suffix, false, 1},
      {"a computer.", "uter", sst_Suffix, false, 1},
      {"computers", "uter", sst_Suffix, false, 0},
      {"FLOPPY", "floppy", sst_Normal, false, 1},
      {"FLOPPY", "floppy", sst_Normal, true, 0},
      {"CAF\xC3\x89", "caf\xC3\xA9", sst_Normal, false, 0},  // only a-z fold
      {"CAF\xC3\xA9", "caf\xC3\xA9", sst_Normal, false, 1},
      {std::string("dis\0k", 5), "disk", sst_Normal, false, 0},
      {"x", "", sst_Normal, false, 0},
  };
  TempTree tree;
  for (const WordCase& c : cases) {
    const std::string path = tree.Write("f.htm", c.text);
    EXPECT_EQ(Search(path, {c.needle}, st_Or, c.word, c.case_sense), c.expected)
        << '"' << c.text << "\" / \"" << c.needle << '"';
  }
  // A zero byte is no delimiter unless it is put into the set.
  const std::string path = tree.Write("z.htm", std::string("x\0disk y", 8));
  EXPECT_EQ(Search(path, {"disk"}, st_Or, sst_Word), 0);
  TFileScan scan;
  scan.SearchStrings = {"disk"};
  scan.SearchStringType = sst_Word;
  scan.DelimitersBefore.set(0);
  EXPECT_EQ(scan.SearchFile(path), 1);

  // Without case sense the neighbours are judged upper-cased, as the search sees them.
  const std::string xdisk = tree.Write("x.htm", "xdisk Xdisk");
  // Both words are folded to XDISK before their neighbours are judged, so a set holding only x
  // accepts neither and one holding X accepts both. With case sense on nothing is folded, and x
  // accepts the first word.
  scan.DelimitersBefore = MakeCharSet("x");
  scan.SearchStringType = sst_Prefix;
  EXPECT_EQ(scan.SearchFile(xdisk), 0);
  scan.DelimitersBefore = MakeCharSet("X");
  EXPECT_EQ(scan.SearchFile(xdisk), 1);
  scan.CaseSense = true;
  scan.DelimitersBefore = MakeCharSet("x");
  EXPECT_EQ(scan.SearchFile(xdisk), 1);
}

TEST(Matcher, CombinationsOverBlocksAndEmptyInput) {
  TempTree tree;
  std::string straddle(40000, 'x');
  // The blank lands on byte 29998 and the d on 29999, so the first block ends after one letter of
  // the keyword and the rest comes with the second read.
  straddle.replace(29998, 6, " disk ");
  const std::string straddling = tree.Write("straddle.htm", straddle);
  EXPECT_EQ(Search(straddling, {"disk"}, st_Or, sst_Word), 1);

  std::string long_file(100000, '.');
  long_file.replace(10, 5, "alpha");
  long_file.replace(99990, 5, "omega");
  const std::string ends = tree.Write("ends.htm", long_file);
  // alpha lies in the first block and omega in the fourth, so what was found must be remembered
  // from block to block.
  EXPECT_EQ(Search(ends, {"alpha", "omega"}, st_And), 1);
  EXPECT_EQ(Search(ends, {"alpha", "gamma"}, st_And), 0);
  EXPECT_EQ(Search(ends, {"gamma", "delta"}, st_Not), 1);
  EXPECT_EQ(Search(ends, {"gamma", "omega"}, st_Not), 0);
  EXPECT_EQ(Search(ends, {"alpha", ""}, st_And), 0);  // the empty string is never found
  EXPECT_EQ(Search(ends, {"", "omega"}, st_Or), 1);

  const std::string empty = tree.Write("empty.htm", "");
  EXPECT_EQ(Search(empty, {"a"}, st_Or), 0);
  EXPECT_EQ(Search(empty, {"a"}, st_And), 0);
  // An empty file contains none of the strings, which is what st_Not asks for.
  EXPECT_EQ(Search(empty, {"a"}, st_Not), 1);

  // A string longer than 255 bytes is sought by its first 255.
  const std::string prefix(255, 'q');
  const std::string cut = tree.Write("cut.htm", "<" + prefix + ">");
  EXPECT_EQ(Search(cut, {prefix + "tail that the file lacks"}), 1);
}

TEST(Matcher, FoundStringsUnderAndAreTrackedByPlaceNotByMarkerText) {
  TempTree tree;
  const std::string path = tree.Write("f.htm", "nothing of interest");
  // If found strings were marked by overwriting them with this text, a keyword of the same text
  // would count as found before anything was read. It has to be sought like any other, and the
  // file lacks it.
  EXPECT_EQ(Search(path, {"Flagged for Deletion!"}, st_And), 0);
  EXPECT_EQ(Search(path, {"nothing", "Flagged for Deletion!"}, st_And), 0);
  const std::string marked = tree.Write("m.htm", "Flagged for Deletion! and nothing");
  EXPECT_EQ(Search(marked, {"nothing", "Flagged for Deletion!"}, st_And, sst_Normal, true), 1);
}

TEST(Matcher, BlockEdgesAreWordEdgesOnlyAtTheFileEnds) {
  TempTree tree;
  // "disk" ends exactly where the first read ends.
  std::string disks(30000, 'y');
  // disk takes bytes 29996 to 29999, so the byte after it is known only once the second block is
  // read. Accepting it at the block edge would report a match in "disks".
  disks.replace(29995, 5, " disk");
  disks += "s and more";
  EXPECT_EQ(Search(tree.Write("a.htm", disks), {"disk"}, st_Or, sst_Word), 0);
  disks[30000] = ' ';
  EXPECT_EQ(Search(tree.Write("b.htm", disks), {"disk"}, st_Or, sst_Word), 1);

  // The carry begins with "disk" but the file has "xdisk".
  std::string xdisk(30000, 'y');
  xdisk.replace(29995, 5, "xdisk");
  xdisk += " end";
  EXPECT_EQ(Search(tree.Write("c.htm", xdisk), {"disk"}, st_Or, sst_Word), 0);
  EXPECT_EQ(Search(tree.Write("d.htm", xdisk), {"disk"}, st_Or, sst_Suffix), 1);

  // A file of exactly one block ending in the word: its end is the file's end.
  std::string exact(30000, 'y');
  // Here no byte follows, so an occurrence left undecided at the block edge must be accepted once
  // the file turns out to end there.
  exact.replace(29995, 5, " disk");
  EXPECT_EQ(Search(tree.Write("e.htm", exact), {"disk"}, st_Or, sst_Word), 1);
}

TEST(Matcher, UnreadableInputIsRejectedWithoutBlocking) {
  TempTree tree;
  EXPECT_EQ(Search(tree.Path("missing.htm"), {"a"}), -1);
  EXPECT_EQ(Search(tree.MakeDir("folder.htm"), {"a"}), -1);
  const std::string fifo = tree.Path("pipe.htm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Nothing writes to the pipe, so an ordinary blocking open for reading would wait here without
  // end. Under st_Not the result must still be -1, because an unread file cannot be said to lack
  // the string.
  EXPECT_EQ(Search(fifo, {"a"}), -1);
  EXPECT_EQ(Search(fifo, {"a"}, st_Not), -1);
}

TEST(Matcher, BufferEventsSeeEachStringAndBlockInOrder) {
  TempTree tree;
  std::string content(35000, 'x');
  content.replace(34000, 4, "omeg");
  const std::string path = tree.Write("f.htm", content);
  TFileScan scan;
  scan.SearchStrings = {"alpha", "omega"};
  std::vector<std::string> seen;
  scan.OnBeforeBufferScan = [&](const std::string& file, const char* string, const char* buffer,
                                int32_t read_count, bool case_sense) {
    EXPECT_EQ(file, path);
    EXPECT_FALSE(case_sense);
    // strlen stops at the first zero byte, so the last number also proves that the buffer is
    // terminated right after its valid bytes.
    seen.push_back(std::string(string) + "/" + std::to_string(read_count) + "/" +
                   std::to_string(std::strlen(buffer)));
  };
  int after_calls = 0;
  scan.OnAfterBufferScan = [&](const std::string&, const char* string, const char*, int32_t, bool,
                               bool successful) {
    ++after_calls;
    EXPECT_FALSE(successful) << string;
  };
  EXPECT_EQ(scan.SearchFile(path), 0);
  // The second buffer is the carry (5 bytes, the longest string) and the 5000 new bytes.
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha/1/30000", "omega/1/30000", "alpha/2/5005",
                                            "omega/2/5005"}));
  EXPECT_EQ(after_calls, 4);
}

TEST(Matcher, ScanBufferFoldsInPlaceAndTakesTheBufferEdgesAsWordEdges) {
  TFileScan scan;
  scan.SearchStringType = sst_Word;
  // A writable array is needed because a scan without case sense upper-cases the buffer itself.
  // The second call works on the folded text and rejects flop for the P that follows it.
  char text[] = "disk, floppy";
  EXPECT_EQ(scan.ScanBuffer(text, "Disk", 12), 1);
  EXPECT_STREQ(text, "DISK, FLOPPY");
  EXPECT_EQ(scan.ScanBuffer(text, "flop", 12), 0);
  EXPECT_EQ(scan.ScanBuffer(nullptr, "flop", 12), -1);
  const char words[] = "ab cd";
  EXPECT_TRUE(scan.CheckWordBounds(words, 5, "ab", words));
  EXPECT_TRUE(scan.CheckWordBounds(words, 5, "cd", words + 3));
  // The a before b breaks the word rule. Under sst_Suffix only the byte after b matters, and that
  // is a blank.
  EXPECT_FALSE(scan.CheckWordBounds(words, 5, "b", words + 1));
  scan.SearchStringType = sst_Suffix;
  EXPECT_TRUE(scan.CheckWordBounds(words, 5, "b", words + 1));
}

}  // namespace
}  // namespace tevra

namespace tevra {
namespace {

// Counting reads the whole file and counts every accepted occurrence once, also one that
// straddles a block, one that ends a block and repeated ones in the carry; the verdict stays.
TEST(Matcher, CountsEveryAcceptedOccurrenceAcrossBlocks) {
  TempTree tree;
  // In the second case the first disk ends on byte 29999 and is accepted for the blank that opens
  // the next block, while the other is followed by y: one hit. In the last case ab stands at
  // 29990, within the ten bytes carried over, and again at 30000 as the start of the long string.
  // Counting the carried one twice would give 4 and not 3.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> strings;
    TStringSearchType word;
    int64_t hits;
  } cases[] = {
      {"across the block edge",
       std::string(29998, 'x') + "disk" + std::string(100, 'x'),
       {"disk"},
       sst_Normal,
       1},
      {"ending the first block, word rule",
       std::string(29995, 'x') + " disk disk" + std::string(20000, 'y'),
       {"disk"},
       sst_Word,
       1},
      {"ending the first block followed by a blank",
       std::string(29995, 'x') + " disk" + " disk " + std::string(20000, 'y'),
       {"disk"},
       sst_Word,
       2},
      {"many, in both blocks, two strings",
       std::string(10, ' ') + "disk flop " + std::string(40000, 'z') + " disk disk flop",
       {"disk", "flop"},
       sst_Normal,
       5},
      {"a short string in the long one's carry",
       std::string(29990, 'q') + "ab" + std::string(8, 'q') + "abcdefghij" + "q",
       {"ab", "abcdefghij"},
       sst_Normal,
       3},
  };
  for (const Case& c : cases) {
    const std::string path = tree.Write("c.htm", c.bytes);
    TMatchSettings settings;
    settings.SearchStrings = c.strings;
    settings.SearchStringType = c.word;
    settings.DelimitersBefore = settings.DelimitersAfter = MakeCharSet(" ");
    const TFileMatcher matcher(settings);
    TMatchBuffer buffer;
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // No count can be -7, so a call that leaves hits unset is noticed.
    int64_t hits = -7;
    EXPECT_EQ(matcher.SearchOpenFile(fd, path, buffer, nullptr, nullptr, nullptr, -1, &hits),
              kMatch)
        << c.what;
    ::close(fd);
    EXPECT_EQ(hits, c.hits) << c.what;
  }
}

}  // namespace
}  // namespace tevra

namespace tevra {
namespace {

// A buffer that keeps the first blocks gives the same verdicts and counts, and what it keeps is
// the file's beginning, as far as the test read it and the room reaches.
TEST(Matcher, KeptBlocksAreTheFilesBeginning) {
  TempTree tree;
  std::string text;
  // The numbered words make the blocks differ, so a block kept in the wrong place or left from an
  // earlier file shows up in the comparison below.
  for (int i = 0; text.size() < 400000; ++i) text += "word" + std::to_string(i) + " ";
  const size_t room = 4 * kReadBufferSize;
  TMatchBuffer keeping, plain;
  keeping.KeepFirstBytes(room - 100);  // whole blocks: four
  for (const size_t size : {size_t{0}, size_t{10}, kReadBufferSize, kReadBufferSize + 1,
                            size_t{95000}, room, size_t{300000}}) {
    // These places are the start, the first block edge, the third block and one beyond the four
    // kept blocks. The keyword is put in only where it fits whole: at 29998 it needs 30002 bytes,
    // so a file of 30001 goes without it.
    for (const size_t at : {size_t{0}, size_t{29998}, size_t{70000}, size_t{150000}}) {
      for (const TSearchType type : {st_Or, st_And}) {
        for (const bool counting : {false, true}) {
          std::string bytes = text.substr(0, size);
          if (at + 4 <= size) bytes.replace(at, 4, "disk");
          const std::string path = tree.Write("k.htm", bytes);
          TMatchSettings settings;
          // Under "or" the second string is nowhere; under "and" it is in the first block.
          settings.SearchStrings = {"disk", type == st_Or ? "zzzz" : "word1"};
          settings.SearchType = type;
          const TFileMatcher matcher(settings);
          const auto test = [&](TMatchBuffer& buffer, int64_t* hits) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            const int32_t result =
                matcher.SearchOpenFile(fd, path, buffer, nullptr, nullptr, nullptr, -1, hits);
            ::close(fd);
            return result;
          };
          int64_t kept_hits = 0, plain_hits = 0;
          const std::string what = "size " + std::to_string(size) + " at " + std::to_string(at) +
                                   (type == st_And ? " and" : " or") +
                                   (counting ? " counting" : "");
          EXPECT_EQ(test(keeping, counting ? &kept_hits : nullptr),
                    test(plain, counting ? &plain_hits : nullptr))
              << what;
          EXPECT_EQ(kept_hits, plain_hits) << what;
          const std::string_view kept = keeping.Kept();
          EXPECT_EQ(kept, std::string_view(bytes).substr(0, kept.size())) << what;
          EXPECT_LE(kept.size(), room) << what;
          // The blocks read up to the one of the first "disk" (or all) are kept.
          const size_t read = counting || at + 4 > size ? size : at + 4;
          // A lower bound, since reading goes by whole blocks. For 95000 bytes with disk at 70000
          // and no counting, at least 70004 must be kept; with 300000 bytes and counting, the
          // bound is the room, 120000.
          EXPECT_GE(kept.size(), std::min(read, room)) << what;
        }
      }
    }
  }
  EXPECT_TRUE(plain.Kept().empty());
}

}  // namespace
}  // namespace tevra
