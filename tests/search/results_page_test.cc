#include "search/results_page.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stop_token>

#include "core/file_listing.h"
#include "core/routines.h"
#include "core/text_codec.h"
#include "core/thread_group.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tevra_results_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = path_ + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(StripTagsTest, RemovesTagsAndLeavesBlanksForHeadingsAndBreaks) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"<B>bold</B> text", "bold text"},
      {"<H1>Head</H1>Body", "Head Body"},
      {"</head><body>x", " x"},
      {"one<BR>two<br>three<p>four<P>five", "one two three four five"},
      {"a<P class=x>b", "ab"},
      {"stray > bracket", "stray  bracket"},
      {"&amp; &eacute;", "&amp; &eacute;"},
  };
  for (const auto& c : cases) {
    bool in_tag = false;
    EXPECT_EQ(StripTags(c.text, in_tag), c.expected) << c.text;
    EXPECT_FALSE(in_tag) << c.text;
  }
}

// The rule as it reads: the three replacements one after the other, then the tags dropped.
std::string StripTagsByTheRule(const std::string& text, bool& in_tag) {
  std::string t = text;
  ReplaceAllText(t, "</H", " <H");
  ReplaceAllText(t, "<BR>", " ");
  ReplaceAllText(t, "<P>", " ");
  std::string kept;
  for (char c : t) {
    if (in_tag) {
      if (c == '>') in_tag = false;
    } else if (c == '<') {
      in_tag = true;
    } else if (c != '>') {
      kept += c;
    }
  }
  return kept;
}

TEST(StripTagsTest, SameAsTheReplacementsOneAfterTheOther) {
  const std::string alphabet = "<>/HhBbRrPpx ";
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string text(random() % 12, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (bool start_in_tag : {false, true}) {
      bool by_rule = start_in_tag, fast = start_in_tag;
      ASSERT_EQ(StripTags(text, fast), StripTagsByTheRule(text, by_rule)) << text << start_in_tag;
      ASSERT_EQ(fast, by_rule) << text << start_in_tag;
    }
  }
  bool in_tag = true;  // a break inside a tag does not end it
  EXPECT_EQ(StripTags("x<BR>y>z", in_tag), "z");
}

TEST(StripTagsTest, CarriesTheInTagFlagAcrossTexts) {
  bool in_tag = false;
  EXPECT_EQ(StripTags("before <A HREF=", in_tag), "before ");
  EXPECT_TRUE(in_tag);
  EXPECT_EQ(StripTags("\"x.htm\">after", in_tag), "after");
  EXPECT_FALSE(in_tag);
}

TEST(ReadTitleAndSummaryTest, TitleInTheDocumentsCaseAndATagFreeSummary) {
  TempDir dir;
  const auto path =
      dir.File("a.htm",
               "<html><head><title>My <I>Fine</I> Page</title></head>\r\n<body><h1>Welcome</h1>"
               "<p>Caf&eacute; text\nmore</body>");
  const auto doc = ReadTitleAndSummary(path);
  EXPECT_EQ(doc.title, "My <I>Fine</I> Page");
  EXPECT_EQ(doc.summary, "   Welcome  Caf&eacute; text more");
}

TEST(ReadTitleAndSummaryTest, NoTitleCases) {
  TempDir dir;
  const std::string cases[] = {
      "<html><body>no title here</body>",
      "<TITLE></TITLE>text",
      "<TITLE>\tTabbed</TITLE>",
      // the element begins within the first 4096 bytes but ends beyond them
      std::string(4000, ' ') + "<TITLE>" + std::string(100, 'x') + "</TITLE>",
      std::string(4096, ' ') + "<TITLE>late</TITLE>",
      "</TITLE><TITLE>",
      "",
  };
  for (const auto& bytes : cases) {
    EXPECT_EQ(ReadTitleAndSummary(dir.File("d.htm", bytes)).title, "NO TITLE") << bytes;
  }
}

// Modern heads put the title after 150 to 250 characters, across two 200-character pieces; a
// title longer than a piece and one beyond the six pieces are found too, and none of their text
// is in the summary.
TEST(ReadTitleAndSummaryTest, TitleAcrossPiecesAndLongerThanOne) {
  TempDir dir;
  const std::string head = "<html><head><meta charset=\"utf-8\"><link rel=stylesheet href=a.css>";
  struct Case {
    std::string bytes, title, summary;
  } cases[] = {
      {head + std::string(190 - head.size(), ' ') + "<title>Straddling Title</title></head>Body",
       "Straddling Title", std::string(190 - head.size() + 1, ' ') + "Body"},
      {"<TITLE>" + Repeat("long ", 60) + "</TITLE>after", Repeat("long ", 51), "after"},
      {"<!--" + std::string(2000, '-') + "--><Title>Far Down</Title><p>text", "Far Down", ""},
      {"<TITLE>\r\nLines\r\n</TITLE>x", "  Lines  ", "x"},
  };
  for (const Case& c : cases) {
    const auto doc = ReadTitleAndSummary(dir.File("t.htm", c.bytes));
    EXPECT_EQ(doc.title, c.title.substr(0, 255)) << c.bytes.substr(0, 80);
    EXPECT_EQ(doc.summary, c.summary) << c.bytes.substr(0, 80);
  }
}

// Inline style sheets and scripts are not text: the summary begins with the page's words.
TEST(ReadTitleAndSummaryTest, StyleAndScriptContentsStayOutOfTheSummary) {
  TempDir dir;
  const auto doc = ReadTitleAndSummary(dir.File(
      "s.htm",
      "<head><STYLE type=text/css>body { font-family: serif }</STYLE><script>var a = 1 > 0;"
      "</script><stylesheet>kept</stylesheet></head><body>Words <SCRIPT>unclosed to the end"));
  EXPECT_EQ(doc.summary, "kept Words ");
}

TEST(ReadTitleAndSummaryTest, ReadsSixPiecesOf200CountedCharactersLineBreaksUncounted) {
  TempDir dir;
  // A tag over 1192 characters spans the first six pieces; the line breaks are not counted, so
  // exactly eight more characters are read.
  const std::string bytes =
      "<" + std::string(1190, 'a') + ">" + Repeat("\r\n", 20) + "EARLYWORDS and more";
  const auto doc = ReadTitleAndSummary(dir.File("long.htm", bytes));
  EXPECT_EQ(doc.summary, std::string(40, ' ') + "EARLYWOR");
  EXPECT_EQ(doc.title, "NO TITLE");
}

TEST(ReadTitleAndSummaryTest, SummaryIsCutAt255Bytes) {
  TempDir dir;
  const auto doc = ReadTitleAndSummary(dir.File("big.htm", std::string(1000, 'w')));
  EXPECT_EQ(doc.summary, std::string(255, 'w'));
}

TEST(ReadTitleAndSummaryTest, CountsDecodedCharactersAndNeverSplitsOne) {
  TempDir dir;
  std::string e_acute = "\xC3\xA9";
  // 165 characters but 315 bytes: the title lies within one piece only when characters are
  // counted, and its 300 bytes are cut to 254, before the last whole character.
  const auto doc =
      ReadTitleAndSummary(dir.File("u.htm", "<TITLE>" + Repeat(e_acute, 150) + "</TITLE>"));
  EXPECT_EQ(doc.title, Repeat(e_acute, 127));
}

TEST(ReadTitleAndSummaryTest, DecodesWindows1252AndDeclaredCharsets) {
  TempDir dir;
  EXPECT_EQ(ReadTitleAndSummary(dir.File("w.htm", "<TITLE>Caf\xE9</TITLE>na\xEFve")).title,
            "Caf\xC3\xA9");
  EXPECT_EQ(ReadTitleAndSummary(dir.File("w.htm", "<TITLE>Caf\xE9</TITLE>na\xEFve")).summary,
            "na\xC3\xAFve");
  // Declared Windows-1252: bytes that happen to be valid UTF-8 are still read as Windows-1252.
  EXPECT_EQ(ReadTitleAndSummary(
                dir.File("d.htm", "<meta charset=\"windows-1252\"><TITLE>\xC3\xA9</TITLE>"))
                .title,
            "\xC3\x83\xC2\xA9");
}

// Found by fuzzing: a character other than ">" right after "<TITLE", and keywords that are not
// UTF-8 (from the command line), left the results page with bytes that are not UTF-8.
TEST(ReadTitleAndSummaryTest, ThePageStaysUtf8WhateverFollowsTitleOrIsTyped) {
  TempDir dir;
  const std::string title =
      ReadTitleAndSummary(dir.File("t.htm", "<TITLE\xC3\xA9x>Caf\xC3\xA9</TITLE>body")).title;
  EXPECT_TRUE(IsValidUtf8(title)) << title;
  EXPECT_EQ(title, "x>Caf\xC3\xA9");
  TResultsPageRequest request;
  request.keywords = "y\x87 caf\xE9";
  const std::vector<std::string> page = BuildResultsPage(request);
  for (const std::string& line : page) EXPECT_TRUE(IsValidUtf8(line)) << line;
  EXPECT_EQ(page.front().find("y\xE2\x80\xA1 caf\xC3\xA9"), 26u) << "shown as Windows-1252";
}

TEST(ReadTitleAndSummaryTest, AUtf8CharacterAcrossAReadBlockStaysWhole) {
  TempDir dir;
  // The tag fills all but one byte of the first one or two 4096-byte reads, so the first "é"
  // straddles a read.
  for (size_t pad : {4093u, 8189u}) {
    const std::string bytes = "<" + std::string(pad, '\n') + ">" + "\xC3\xA9\xC3\xA9 end";
    EXPECT_EQ(ReadTitleAndSummary(dir.File("b.htm", bytes)).summary, "\xC3\xA9\xC3\xA9 end") << pad;
  }
}

// From an open file the document is read from its first byte, and the file's offset stays.
TEST(ReadTitleAndSummaryTest, FromAnOpenFileWhateverItsOffset) {
  TempDir dir;
  const std::string path = dir.File("open.htm", "<TITLE>Open</TITLE>body " + Repeat("x", 9000));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 5000, SEEK_SET), 5000);
  const TDocumentSummary doc = ReadTitleAndSummaryOf(fd);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5000);
  ::close(fd);
  const TDocumentSummary by_path = ReadTitleAndSummary(path);
  EXPECT_EQ(doc.title, "Open");
  EXPECT_EQ(doc.summary, by_path.summary);
}

TEST(ReadTitleAndSummaryTest, UnreadableOrMissingDocumentHasNoTitleAndNoSummary) {
  TempDir dir;
  fs::create_directory(dir.Path() + "/folder.htm");  // exists, opens, but cannot be read
  for (const auto& path : {dir.Path() + "/folder.htm", dir.Path() + "/gone.htm"}) {
    const auto doc = ReadTitleAndSummary(path);
    EXPECT_EQ(doc.title, "NO TITLE") << path;
    EXPECT_EQ(doc.summary, "") << path;
  }
}

TEST(EscapingTest, TextMarkupAndAddresses) {
  EXPECT_EQ(EscapeHtmlText("a&b<c>\"d"), "a&amp;b&lt;c&gt;&quot;d");
  EXPECT_EQ(EscapeHtmlMarkup("A&amp;B <b>\""), "A&amp;B &lt;b&gt;&quot;");
  EXPECT_EQ(HrefForPath("/d/a#1 50%?.htm"), "/d/a%231%2050%25%3F.htm");
  EXPECT_EQ(HrefForPath("/d/x\"><b>&.htm"), "/d/x%22&gt;&lt;b&gt;&amp;.htm");
  EXPECT_EQ(HrefForPath("/d/a\\b\t.htm"), "/d/a%5Cb%09.htm");
  EXPECT_EQ(HrefForPath("httpdocs/EXIT"), "%68ttpdocs/EXIT");
  EXPECT_EQ(HrefForPath("/d/caf\xC3\xA9/\xE9.htm"), "/d/caf\xC3\xA9/%E9.htm");
}

class ResultsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    index_ = dir_.File("Docs/Index.HTM",
                       "<HTML><HEAD><TITLE>Welcome Home</TITLE></HEAD><BODY>Hello\r\nworld"
                       "</BODY></HTML>");
    plain_ = dir_.File("docs2/plain.htm", "just text");
  }

  TResultsPageRequest Request() const {
    TResultsPageRequest request;
    request.keywords = "hello world";
    request.entries = {index_, dir_.Path() + "/docs2/gone.htm", plain_};
    request.banner = "<H4><IMG SRC=%exedir%TEVRAJ.GIF>Banner</H4>";
    request.exe_dir = "/opt/tevra/";
    return request;
  }

  std::string Lower(std::string text) const {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  TempDir dir_;
  std::string index_;
  std::string plain_;
};

TEST_F(ResultsPageTest, FullPageWithSummaries) {
  std::vector<int> progress;
  const auto lines = BuildResultsPage(Request(), [&](int i) { progress.push_back(i); });
  EXPECT_THAT(
      lines,
      ElementsAre(
          "<TITLE>Search Results for hello world</TITLE><META charset=\"utf-8\"><BODY>",
          "<H4><IMG SRC=/opt/tevra/TEVRAJ.GIF>Banner</H4>",
          "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>3 documents found</H1>",
          "<B><A HREF=\"" + index_ + "\">Welcome Home<BR></A></B>", "<BLOCKQUOTE> Hello  world ",
          "<BR><I><A HREF=\"" + index_ + "\">" + Lower(index_) + "</A></I><BR>", "</BLOCKQUOTE><P>",
          "<B><A HREF=\"" + plain_ + "\">NO TITLE<BR></A></B>", "<BLOCKQUOTE>just text",
          "<BR><I><A HREF=\"" + plain_ + "\">" + Lower(plain_) + "</A></I><BR>", "</BLOCKQUOTE><P>",
          "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>"));
  EXPECT_THAT(progress, ElementsAre(0, 1, 2));
}

TEST_F(ResultsPageTest, WithoutSummariesOnlyTheItalicLinks) {
  auto request = Request();
  request.summary = false;
  EXPECT_THAT(
      BuildResultsPage(request),
      ElementsAre("<TITLE>Search Results for hello world</TITLE><META charset=\"utf-8\"><BODY>",
                  "<H4><IMG SRC=/opt/tevra/TEVRAJ.GIF>Banner</H4>",
                  "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>3 documents found</H1>",
                  "<BR><I><A HREF=\"" + index_ + "\">" + Lower(index_) + "</A></I><BR>",
                  "<BR><I><A HREF=\"" + plain_ + "\">" + Lower(plain_) + "</A></I><BR>",
                  "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>"));
}

TEST_F(ResultsPageTest, AbortedSearchListsWhatWasFoundAfterTheAbortLine) {
  auto request = Request();
  request.summary = false;
  request.aborted = true;
  request.entries = {plain_, "   ***** Search Aborted by User *****   "};
  EXPECT_THAT(
      BuildResultsPage(request),
      ElementsAre("<TITLE>Search Results for hello world</TITLE><META charset=\"utf-8\"><BODY>",
                  "<H4><IMG SRC=/opt/tevra/TEVRAJ.GIF>Banner</H4>",
                  "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>1 documents found</H1>",
                  "<H3>*** Search Aborted by User ***</H3>",
                  "<BR><I><A HREF=\"" + plain_ + "\">" + Lower(plain_) + "</A></I><BR>",
                  "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>"));
}

TEST_F(ResultsPageTest, NothingFound) {
  auto request = Request();
  request.entries = {"  *** Search Match Limit has been meet!  Search Stopped."};
  const auto lines = BuildResultsPage(request);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>0 documents found</H1>");
  EXPECT_EQ(lines[3], "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>");
}

TEST_F(ResultsPageTest, OutsideTextCannotAddMarkup) {
  auto request = Request();
  request.keywords = "</TITLE><script>\"x\"";
  const auto evil =
      dir_.File("a&b <i>\"#1?.htm", "<TITLE>Tom &amp; <b>\"Jerry\"</b></TITLE>x<y>\x01\x00z"s);
  request.entries = {evil};
  const auto lines = BuildResultsPage(request);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0],
            "<TITLE>Search Results for &lt;/TITLE&gt;&lt;script&gt;&quot;x&quot;</TITLE>"
            "<META charset=\"utf-8\"><BODY>");
  const std::string dir = dir_.Path();
  EXPECT_EQ(lines[3], "<B><A HREF=\"" + dir + "/a&amp;b%20&lt;i&gt;%22%231%3F.htm\">" +
                          "Tom &amp; &lt;b&gt;&quot;Jerry&quot;&lt;/b&gt;<BR></A></B>");
  EXPECT_EQ(lines[4], "<BLOCKQUOTE>x  z");
  EXPECT_EQ(lines[5], "<BR><I><A HREF=\"" + dir + "/a&amp;b%20&lt;i&gt;%22%231%3F.htm\">" +
                          Lower(dir) + "/a&amp;b &lt;i&gt;&quot;#1?.htm</A></I><BR>");
}

TEST_F(ResultsPageTest, DocumentsReadAheadGiveTheSamePage) {
  auto request = Request();
  for (int i = 0; i < 40; ++i) {
    request.entries.push_back(
        dir_.File("many/d" + std::to_string(i) + ".htm",
                  "<TITLE>T" + std::to_string(i) + "</TITLE>text " + std::to_string(i)));
    if (i % 7 == 0) request.entries.push_back(dir_.Path() + "/many/gone" + std::to_string(i));
  }
  request.entries.push_back("   ***** Search Aborted by User *****   ");
  request.jobs = 1;
  std::vector<int> order;
  const auto one_by_one = BuildResultsPage(request, [&](int i) { order.push_back(i); });
  ASSERT_EQ(order.size(), request.entries.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i));
  for (int jobs : {0, 4}) {
    SCOPED_TRACE(jobs);
    request.jobs = jobs;
    EXPECT_EQ(BuildResultsPage(request), one_by_one);
  }
}

// The page written on other threads for the entries in the list's order is the page of the
// sorted list, saved as SaveResultsPage saves it; an order that misses or repeats an entry is
// refused, and a file that cannot be written still leaves the lines.
TEST_F(ResultsPageTest, WriterGivesThePageOfTheEntriesInTheGivenOrder) {
  auto request = Request();
  for (int i = 0; i < 40; ++i) {
    request.entries.push_back(dir_.File("order/d" + std::to_string(i) + ".htm",
                                        "<TITLE>T" + std::to_string(i) + "</TITLE>x"));
  }
  std::vector<size_t> order(request.entries.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = (k * 7) % order.size();  // 43 is prime
  auto sorted = request;
  sorted.entries.clear();
  for (size_t i : order) sorted.entries.push_back(request.entries[i]);
  const std::string file = dir_.Path() + "/QXRESULT.HTM";
  for (int jobs : {1, 0}) {
    SCOPED_TRACE(jobs);
    request.jobs = sorted.jobs = jobs;
    std::vector<std::string> lines;
    TResultsPageWriter writer(request);
    writer.Write(order, file);
    while (!writer.Wait(1)) {
    }
    writer.Finish(lines);
    EXPECT_EQ(lines, BuildResultsPage(sorted));
    std::string expected;
    for (const auto& line : lines) expected += line + "\r\n";
    EXPECT_EQ(ReadAll(file), expected);
  }
  // Without room for more threads the page is the same, written by the threads there are.
  for (int from : {1, 2, 3}) {
    SCOPED_TRACE(from);
    request.jobs = 0;
    RefuseThreadStartsFrom(from);
    std::vector<std::string> lines;
    {
      TResultsPageWriter writer(request);
      writer.Write(order, file);
      writer.Finish(lines);
    }
    RefuseThreadStartsFrom(0);
    EXPECT_EQ(lines, BuildResultsPage(sorted));
  }
  for (auto bad : {std::vector<size_t>{0, 1}, std::vector<size_t>(order.size(), 0)}) {
    EXPECT_THROW(TResultsPageWriter(request).Write(bad, file), std::invalid_argument);
  }
  // The page it replaced is gone once the writer is.
  for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(e.path().filename().string().find("QXRESULT.HTM."), std::string::npos) << e.path();
  }
  std::vector<std::string> lines;
  TResultsPageWriter unwritable(request);
  unwritable.Write(order, dir_.Path() + "/missing/QXRESULT.HTM");
  EXPECT_THROW(unwritable.Finish(lines), std::runtime_error);
  EXPECT_EQ(lines, BuildResultsPage(sorted));
}

// A writer whose cancel token is stopped, before or while it works, saves nothing over the old
// page, tells it was cancelled and still reports its end.
TEST_F(ResultsPageTest, ACancelledWriterKeepsTheOldPage) {
  auto request = Request();
  for (int i = 0; i < 3000; ++i) {
    request.entries.push_back(
        dir_.File("many/d" + std::to_string(i) + ".htm", "<TITLE>T</TITLE>x"));
  }
  std::vector<size_t> order(request.entries.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  const std::string file = dir_.Path() + "/QXRESULT.HTM";
  for (const bool at_once : {true, false}) {
    SCOPED_TRACE(at_once);
    std::ofstream(file, std::ios::binary) << "old page";
    std::stop_source cancel;
    if (at_once) cancel.request_stop();
    std::atomic<bool> ended{false};
    std::vector<std::string> lines;
    {
      TResultsPageWriter writer(request, cancel.get_token());
      writer.Write(order, file, [&] { ended = true; });
      cancel.request_stop();
      while (!writer.Wait(1)) {
      }
      if (at_once) {
        EXPECT_TRUE(writer.Cancelled());
        EXPECT_THROW(writer.Finish(lines), std::logic_error);
      }
      // Cancelled late, the page may have been saved whole already.
      if (writer.Cancelled()) {
        EXPECT_EQ(ReadAll(file), "old page");
      }
    }
    // The end is announced on the writing thread just after waiters are woken: it has been by
    // the time the writer is gone.
    EXPECT_TRUE(ended);
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
      EXPECT_EQ(e.path().filename().string().rfind("QXRESULT.HTM.", 0), std::string::npos)
          << e.path();
    }
  }
}

// Entries prepared during the scan give the page read from the documents; one whose file was
// removed since is left out but still counted, its folder having changed.
TEST_F(ResultsPageTest, PreparedEntriesGiveTheSamePageAndVanishedOnesAreLeftOut) {
  auto request = Request();
  request.entries = {index_, plain_};
  const auto from_documents = BuildResultsPage(request);
  for (const std::string& entry : request.entries) {
    TPreparedFile prepared = PrepareResultEntry(entry, -1, true);
    const std::string folder = fs::path(entry).parent_path().string() + "/";
    TDirectoryListing listing;
    EXPECT_TRUE(listing.Open(folder));
    prepared.directory = std::make_shared<const TListedDirectory>(folder, listing);
    request.prepared.push_back(std::move(prepared));
  }
  EXPECT_EQ(BuildResultsPage(request), from_documents);
  fs::remove(plain_);
  const auto lines = BuildResultsPage(request);
  EXPECT_EQ(lines[2], "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>2 documents found</H1>");
  EXPECT_EQ(lines.size(), from_documents.size() - 4);
}

TEST_F(ResultsPageTest, BlockquoteLineIsCutAt255BytesOnACharacterBoundary) {
  auto request = Request();
  request.entries = {dir_.File("long.htm", Repeat("\xC3\xA9", 300))};
  const auto lines = BuildResultsPage(request);
  // "<BLOCKQUOTE>" is 12 bytes; 243 bytes remain, 121 whole characters.
  EXPECT_EQ(lines[4], "<BLOCKQUOTE>" + Repeat("\xC3\xA9", 121));
}

TEST_F(ResultsPageTest, SavesEveryLineWithCrLfAndReportsAFailedWrite) {
  std::vector<std::string> lines;
  const std::string file = dir_.Path() + "/QXRESULT.HTM";
  auto request = Request();
  request.summary = false;
  WriteResultsPage(request, lines, file);
  std::string expected;
  for (const auto& line : lines) expected += line + "\r\n";
  EXPECT_EQ(ReadAll(file), expected);
  EXPECT_EQ(lines.size(), 6u);

  try {
    SaveResultsPage(lines, dir_.Path() + "/missing/QXRESULT.HTM");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("Unable to write to " + dir_.Path() + "/missing/QXRESULT.HTM"));
  }
  EXPECT_EQ(ReadAll(file), expected);
}

}  // namespace
}  // namespace tevra

namespace tevra {
namespace {

TMatchSettings Keywords(std::vector<std::string> keywords, bool whole_word = false) {
  TMatchSettings rules;
  rules.SearchStrings = std::move(keywords);
  if (whole_word) {
    rules.SearchStringType = sst_Word;
    rules.DelimitersBefore = rules.DelimitersAfter = MakeCharSet(" ,.!?:/\n\r");
  }
  return rules;
}

// The text around the first hit: the hit a third in, cut at words, "..." where text is left
// out, every hit in the window bold.
TEST(SummaryAroundHitTest, WindowAtTheStartInsideAndAtTheEnd) {
  std::string words;
  for (int i = 0; i < 100; ++i) words += "word" + std::to_string(i) + " ";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> keywords;
    std::string summary;
  } cases[] = {
      {"at the start", "Disk first, then  many   blanks and " + words, {"disk"}, ""},
      {"inside", words + "the floppy disk here " + words, {"floppy disk"}, ""},
      {"at the end", words + "last Disk", {"disk"}, ""},
      {"two keywords, both bold",
       "a disk and a drive",
       {"drive", "disk"},
       "a <B>disk</B> and a <B>drive</B>"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = SummaryAroundHit(c.text, true, Keywords(c.keywords));
    ASSERT_TRUE(got) << c.what;
    std::string visible = *got;
    for (const char* mark : {"<B>", "</B>"}) {
      for (size_t at; (at = visible.find(mark)) != std::string::npos;)
        visible.erase(at, strlen(mark));
    }
    EXPECT_LE(visible.size(), 255u) << c.what;
    if (c.text.size() > 300) {
      EXPECT_GE(visible.size(), 200u) << c.what;
    }
    EXPECT_EQ(visible.find("  "), std::string::npos) << c.what;
    if (!c.summary.empty()) {
      EXPECT_EQ(*got, c.summary) << c.what;
    }
  }
  const auto start = *SummaryAroundHit(cases[0].text, true, Keywords({"disk"}));
  EXPECT_EQ(start.substr(0, 44), "<B>Disk</B> first, then many blanks and word");
  EXPECT_EQ(start.substr(start.size() - 3), "...");
  const auto inside = *SummaryAroundHit(cases[1].text, true, Keywords({"floppy disk"}));
  EXPECT_EQ(inside.substr(0, 7), "...word") << "cut after a blank, not inside a word";
  EXPECT_NE(inside.find("the <B>floppy disk</B> here"), std::string::npos);
  EXPECT_LT(inside.find("<B>"), inside.size() / 2);
  EXPECT_EQ(inside.substr(inside.size() - 3), "...");
  const std::string last_word = inside.substr(inside.rfind(' ') + 1);
  EXPECT_NE(words.find(" " + last_word.substr(0, last_word.size() - 3) + " "), std::string::npos)
      << "ends with a whole word: " << last_word;
  const auto end = *SummaryAroundHit(cases[2].text, true, Keywords({"disk"}));
  EXPECT_EQ(end.substr(end.size() - 16), "last <B>Disk</B>") << "nothing cut at the end";
  EXPECT_EQ(end.substr(0, 3), "...");
  EXPECT_EQ(*SummaryAroundHit(cases[2].text, false, Keywords({"disk"})), end + "...")
      << "more of the document follows";

  EXPECT_FALSE(SummaryAroundHit("no such word", true, Keywords({"disk"})));
  EXPECT_FALSE(SummaryAroundHit("disks", true, Keywords({"disk"}, true))) << "the word rule";
}

// A window whose edge would fall inside a character or an entity moves to its edge.
TEST(SummaryAroundHitTest, CutsNeverSplitACharacterOrAnEntity) {
  const std::string e = "\xC3\xA9";
  std::string before, after;
  for (int i = 0; i < 200; ++i) before += e;
  for (int i = 0; i < 200; ++i) after += e;
  const auto got = *SummaryAroundHit(before + "disk" + after, true, Keywords({"disk"}));
  EXPECT_TRUE(IsValidUtf8(got)) << got;
  EXPECT_EQ(got.substr(0, 3), "...");
  EXPECT_NE(got.find("<B>disk</B>"), std::string::npos);

  std::string entities = "disk ";
  for (int i = 0; i < 60; ++i) entities += "x&eacute;";
  const auto cut = *SummaryAroundHit(entities, true, Keywords({"disk"}));
  const std::string kept = cut.substr(0, cut.size() - 3);
  EXPECT_NE(kept.find(';', kept.rfind('&')), std::string::npos) << kept;
}

// The results page entry of a document found for a keyword that its beginning lacks.
TEST(ReadTitleAndSummaryTest, AroundTheFirstHitWhenAsked) {
  TempDir dir;
  const std::string path = dir.File(
      "a.htm", "<title>Disk page</title><style>.disk{}</style><p>" + Repeat("Intro. ", 200) +
                   "<p>The <b>floppy</b> disk is here.</p>" + Repeat("Outro. ", 100));
  const TMatchSettings rules = Keywords({"disk"});
  const TDocumentSummary begin = ReadTitleAndSummary(path, {&rules, false});
  EXPECT_FALSE(begin.marked);
  EXPECT_TRUE(begin.title_hit);
  EXPECT_EQ(begin.summary.substr(0, 8), " Intro. ");
  const TDocumentSummary around = ReadTitleAndSummary(path, {&rules, true});
  EXPECT_TRUE(around.marked);
  EXPECT_NE(around.summary.find("The floppy <B>disk</B> is here."), std::string::npos)
      << around.summary;
  EXPECT_EQ(around.summary.find(".disk"), std::string::npos) << "styles are not text";
  // Occurrences in an attribute and in a script are passed over, also far into the document.
  const std::string far =
      dir.File("far.htm", "<a title=\"disk\">x</a><script>var disk = 1;</script>" +
                              Repeat("Intro. ", 3000) + "<p>a <i>hard</i> disk at last");
  const TDocumentSummary deep = ReadTitleAndSummary(far, {&rules, true});
  EXPECT_EQ(deep.summary.substr(deep.summary.size() - 26), "a hard <B>disk</B> at last")
      << deep.summary;
  EXPECT_EQ(deep.summary.substr(0, 3), "...");
  // A keyword found only in markup: the beginning as before.
  const TMatchSettings markup = Keywords({"style"});
  EXPECT_EQ(ReadTitleAndSummary(path, {&markup, true}).summary, begin.summary);
  EXPECT_FALSE(ReadTitleAndSummary(path, {&markup, true}).title_hit);
}

}  // namespace
}  // namespace tevra

namespace tevra {
namespace {

TEST(RelevanceOrderTest, TitleFirstThenMoreHitsTiesInPathOrder) {
  // Entries by their place in the result list; the path order lists them 4, 0, 1, 2, 3, 5.
  std::vector<TPreparedFile> prepared(5);
  const std::pair<bool, int64_t> keys[] = {
      {false, 3}, {true, 1}, {false, 3}, {true, 1}, {false, 9}};
  for (size_t i = 0; i < 5; ++i) {
    prepared[i].title_hit = keys[i].first;
    prepared[i].hits = keys[i].second;
  }
  // Entry 5 has no prepared data (a stop line, or one read after the scan): no hits.
  EXPECT_EQ(RelevanceOrder({4, 0, 1, 2, 3, 5}, prepared), (std::vector<size_t>{1, 3, 4, 0, 2, 5}));
  EXPECT_EQ(RelevanceOrder({3, 2, 1, 0}, prepared), (std::vector<size_t>{3, 1, 2, 0}))
      << "ties keep the path order given";
  EXPECT_EQ(RelevanceOrder({}, prepared), std::vector<size_t>{});
}

}  // namespace
}  // namespace tevra
