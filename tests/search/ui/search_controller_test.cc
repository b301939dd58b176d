/*
 * Runs the search controller with a real search page and a real file scan against a fake host, on
 * a temporary folder tree that is made for each test and removed after it. Most tests write
 * documents, fill in the page's fields, start a search and wait for its end, because the scan goes
 * on in the event loop after the start. They then compare the page's list and labels, the lines of
 * the results page and what the host recorded: pages opened, prompts, errors and status texts. The
 * controller shares settings, result path, result lines and stop flag with the fixture, so a test
 * can change them after construction and see the effect in the next search. Two tests call
 * StartKeywordScan directly and read only what it set in the scanner.
 */
#include "search/ui/search_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../result_order_table.h"
#include "core/app_dirs.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "search/file_scan.h"
#include "search/search_settings.h"
#include "search/trigram_index.h"
#include "search/ui/search_page.h"
#include "support/fake_host.h"
#include "support/scripted_prompts.h"
#include "support/search_wait.h"
#include "viewer/ui/html_viewer.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Binary mode keeps the CR LF line ends as they are on disk. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns everything the controller is given. The controller is declared last and so would be
// destroyed first, before the page, scanner and strings it works with.
class SearchControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A search changes the working directory to the program folder, which TearDown deletes.
    // Without going back to the old one, the next test would start in a folder that no longer
    // exists.
    old_cwd_ = fs::current_path();
    // mkdtemp replaces the six X in place, so it needs a writable buffer and not a literal.
    std::string pattern = (fs::temp_directory_path() / "tevra_search_XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    exe_dir_ = root_ + "/exe/";
    docs_ = root_ + "/docs/";
    fs::create_directories(exe_dir_);
    fs::create_directories(docs_);
    host_.exe_dir = QString::fromStdString(exe_dir_);
    host_.settings_file = host_.exe_dir + "TEVRA.INI";
    // The fake host starts on the search page, so a 0 here after a search shows that the
    // controller changed the page.
    host_.page = 1;
    host_.command_words.clear();  // no command word runs here

    // No test writes none.ini, so the settings do not depend on a file left on the machine.
    settings_ = ReadSearchSettings(TIniDocument::Load(exe_dir_ + "none.ini"), exe_dir_);
    settings_.SrhBanner = "<H4>Banner</H4>";
    result_file_ = exe_dir_ + "QXRESULT.HTM";
    page_ = std::make_unique<TSearchPage>();
    page_->ApplySearchSettings(settings_);
    page_->show();
    page_->DirTreeLimit->setEditText(QString::fromStdString(docs_));
    // A limit of 0 switches its comparison off, whatever operator is shown, so documents of any
    // age and size take part unless a test sets a limit.
    page_->FileAgeLimit->setValue(0);
    page_->FileSizeLimit->setValue(0);
    // The location line goes in as a pointer because it is optional: a controller can also be
    // built with nullptr there.
    controller_ = std::make_unique<TSearchController>(host_, *page_, scan_, settings_, result_file_,
                                                      result_lines_, stop_flag_, &location_);
  }

  void TearDown() override {
    // The controller goes before the page it works on, and the working directory is restored
    // before the tree that may contain it is removed.
    controller_.reset();
    page_.reset();
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  // Makes missing parent folders, so "sub/c.htm" works as a name, and replaces a file that is
  // already there. The temporary stream closes at the end of its statement, so the bytes are on
  // disk before a search starts. The full path is returned for tests that change the file's time
  // or permissions.
  std::string Doc(const std::string& name, const std::string& bytes) {
    const std::string path = docs_ + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The sample tree of most tests.
  void MakeTree() {
    // The words are spread so that each kind of search picks a different set: only a.htm has the
    // phrase "floppy disk", B.htm has no "computer", sub/c.htm has no "floppy". d.txt has every
    // word but stays out of the results, because the page's initial file specifications leave it
    // out: a search examines 3 files here.
    Doc("a.htm", "<TITLE>Alpha</TITLE>A computer with a floppy disk.");
    Doc("B.htm", "<TITLE>Beta</TITLE>floppy only here");
    Doc("sub/c.htm", "<TITLE>Gamma</TITLE>disk and computer");
    Doc("d.txt", "computer floppy disk");
  }

  // The type is the index in CB_SearchType: 0 finds any of the keywords, 1 all of them, 2 the text
  // as one phrase. The wait must also succeed when the controller declines to start, as it does
  // without a directory. A failed ASSERT ends this helper only.
  void Search(const QString& keywords, int type = 0) {
    page_->ED_SearchString->setText(keywords);
    page_->CB_SearchType->setCurrentIndex(type);
    controller_->BT_StartClick();
    ASSERT_TRUE(test::WaitForSearch(*controller_));
  }

  // Found files as names relative to the documents folder, in list order.
  std::vector<std::string> Found() const {
    std::vector<std::string> names;
    for (const QString& line : page_->FoundFilesListBox1->Lines()) {
      std::string s = line.toStdString();
      // Only a prefix is cut off, so a line that is not a path, such as the stop line, comes
      // through unchanged.
      if (s.rfind(docs_, 0) == 0) s = s.substr(docs_.size());
      names.push_back(s);
    }
    return names;
  }

  fs::path old_cwd_;
  std::string root_, exe_dir_, docs_;
  test::TFakeHost host_;
  TSearchSettings settings_;
  // Shared with the controller, which uses its value at the time of writing: a test can point it
  // elsewhere after SetUp.
  std::string result_file_;
  std::vector<std::string> result_lines_;
  // Shared with the controller. It must be false again once a search has ended, also one that was
  // stopped.
  bool stop_flag_ = false;
  QLineEdit location_;
  TFileScan scan_;
  std::unique_ptr<TSearchPage> page_;
  std::unique_ptr<TSearchController> controller_;
};

// Captions, items, fonts and hidden controls are the page's own tests; these are the hints.
TEST_F(SearchControllerTest, ControlsCarryTheirHints) {
  const std::pair<const char*, const char*> hints[] = {
      {"ED_SearchString", "use + to search for mix of words and phrase, e.g. computer+floppy disk"},
      {"BT_Start", "Start the Find process"},
      {"CaseSenseCB", "Check for a case sensitive search"},
      {"CHK_WholeWord", "Check if search for whole word only"},
      {"BT_DirTree", "Click here to select a directory to search"},
      {"IncSubDirCB", "Check to have search include all sub-directories"},
      {"FileToFind", "Enter File Specifications to include in search"},
      {"FoundFilesListBox1", "Search Results (Right Click to see Popup Menu)"},
      {"GroupBox1", "# of Files Found by Search"},
      {"FoundFileNo", "# of Files Found by Search"},
  };
  for (const auto& [name, hint] : hints) {
    // The lookup goes by Qt object name, so renaming a control's object fails here even if its
    // hint is unchanged.
    auto* w = page_->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->toolTip(), hint) << name;
  }
  EXPECT_TRUE(page_->BT_Start->isDefault());
}

TEST_F(SearchControllerTest, StartKeywordScanSetsTheScanner) {
  struct Case {
    QString keywords;
    int type;
    bool convert, whole_word, case_sense;
    std::vector<std::string> strings;
    TSearchType search_type;
  };
  // A plus sign takes over the splitting: "computer+floppy disk" gives two strings and keeps the
  // blank, while without it each blank splits, and two blanks in a row leave an empty string
  // between them. Type 2 takes the text whole, outer blanks included. An empty field gives no
  // strings for type 0 but one empty string for type 2. With conversion on, a character outside
  // the conversion stays as UTF-8, like the second letter of the last row.
  const Case cases[] = {
      {"computer+floppy disk", 0, false, false, false, {"computer", "floppy disk"}, st_Or},
      {"computer floppy disk", 0, false, false, false, {"computer", "floppy", "disk"}, st_Or},
      {"computer  disk", 1, false, false, true, {"computer", "", "disk"}, st_And},
      {" floppy disk ", 2, false, true, false, {" floppy disk "}, st_And},
      {"", 0, false, false, false, {}, st_Or},
      {"", 2, false, false, false, {""}, st_And},
      {QString::fromUtf8("caf\xC3\xA9"), 0, true, false, false, {"caf&eacute;"}, st_Or},
      {QString::fromUtf8("caf\xC3\xA9"), 0, false, false, false, {"caf\xC3\xA9"}, st_Or},
      {QString::fromUtf8("\xC3\x80\xC3\x89\xC2\xA9\xC3\x9F"),
       0,
       true,
       false,
       false,
       {"&Agrave;\xC3\x89&copy;&szlig;"},
       st_Or},
  };
  // The scanner's own delimiters. A whole-word search replaces them, so they are put back before
  // each row; otherwise a row would be judged by what an earlier one left.
  const TCharSet initial_after = scan_.DelimitersAfter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords.toStdString());
    page_->ED_SearchString->setText(c.keywords);
    page_->CB_SearchType->setCurrentIndex(c.type);
    page_->CHK_Convert->setChecked(c.convert);
    page_->CHK_WholeWord->setChecked(c.whole_word);
    page_->CaseSenseCB->setChecked(c.case_sense);
    // Tied to the opposite of the whole-word flag just so that both values of the box occur in the
    // table.
    page_->IncSubDirCB->setChecked(!c.whole_word);
    page_->FileToFind->setText("*.htm;*.txt");
    scan_.DelimitersAfter = initial_after;
    controller_->StartKeywordScan(docs_);
    EXPECT_EQ(scan_.Directory, docs_);
    EXPECT_EQ(scan_.FileSpecs, "*.htm;*.txt");
    EXPECT_EQ(scan_.IncSubDir, !c.whole_word);
    EXPECT_EQ(scan_.SearchStrings, c.strings);
    EXPECT_EQ(scan_.SearchType, c.search_type);
    EXPECT_EQ(scan_.CaseSense, c.case_sense);
    EXPECT_EQ(scan_.SearchStringType, c.whole_word ? sst_Word : sst_Normal);
    EXPECT_EQ(scan_.DelimitersAfter, c.whole_word ? MakeCharSet("\n\r !,./:?") : initial_after);
    EXPECT_FALSE(scan_.ShowSize || scan_.ShowDate || scan_.ShowAttr);
  }
}

TEST_F(SearchControllerTest, SizeAndAgeLimits) {
  struct Case {
    QString comp_text;
    int limit;
    TFileCompType expected_comp;
    int expected_value;
  };
  // Each row is applied to size and age alike. A limit of 0 turns "<=" into no comparison, and so
  // does a text that is not an operator, such as "=>" or an empty one. The number is handed on in
  // those cases too: "=>" with 32000 gives fctNone and 32000.
  const Case cases[] = {
      {"<=", 32000, fctLessThanOrEqual, 32000},
      {"=", 5, fctEqual, 5},
      {">", 5, fctGreaterThan, 5},
      {">=", 5, fctGreaterThanOrEqual, 5},
      {"<", 5, fctLessThan, 5},
      {"<=", 0, fctNone, 0},
      {"=>", 32000, fctNone, 32000},
      {"", 7, fctNone, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comp_text.toStdString() + " " + std::to_string(c.limit));
    page_->FileSizeComp1->setEditText(c.comp_text);
    page_->FileSizeLimit->setValue(c.limit);
    page_->FileAgeComp1->setEditText(c.comp_text);
    page_->FileAgeLimit->setValue(c.limit);
    controller_->StartKeywordScan(docs_);
    EXPECT_EQ(scan_.FileSizeComp, c.expected_comp);
    EXPECT_EQ(scan_.FileSize, c.expected_value);
    EXPECT_EQ(scan_.FileAgeComp, c.expected_comp);
    EXPECT_EQ(scan_.FileAge, c.expected_value);
  }
}

// After a search the progress label and the status bar say what was examined and what was
// left out; when nothing was found and files were left out, a message says so.
TEST_F(SearchControllerTest, CoverageOfTheSearchIsShown) {
  // Each file is left out for one reason at most. small.htm has 4 bytes, big.htm 104 against a
  // limit of 50, old.htm is 10 days old against a limit of 5, and locked.htm passes both limits
  // but cannot be read. All four count as examined.
  Doc("small.htm", "word");
  Doc("big.htm", "word" + std::string(100, 'x'));
  const auto old = Doc("old.htm", "word");
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
  const auto locked = Doc("locked.htm", "word");
  fs::permissions(locked, fs::perms::none);
  // Permissions do not keep root from reading, so the expected count depends on whether the lock
  // took hold.
  const bool can_lock = ::access(locked.c_str(), R_OK) != 0;  // not so for root
  page_->FileSizeComp1->setEditText("<=");
  page_->FileSizeLimit->setValue(50);
  page_->FileAgeComp1->setEditText("<");
  page_->FileAgeLimit->setValue(5);
  Search("word");
  const std::string unreadable = can_lock ? "1 unreadable" : "0 unreadable";
  const std::string expected =
      "4 files examined; 1 over the size limit; 1 older/newer than the "
      "age limit; " +
      unreadable;
  EXPECT_EQ(page_->LB_Result->text().toStdString(), expected);
  ASSERT_FALSE(host_.statuses.isEmpty());
  EXPECT_EQ(host_.statuses.last().toStdString(), expected);
  EXPECT_TRUE(host_.prompts.asked.empty()) << "small.htm was found";

  Search("nowhere");
  // The list of prompts was empty after the first search, so this one message belongs to the
  // search that found nothing.
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.prompts.asked[0].text.toStdString(),
            "No document was found, but files were left out: 4 files examined; 1 over the size "
            "limit; 1 older/newer than the age limit; " +
                unreadable + ".");
  fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(SearchControllerTest, SizeAndAgeLimitsSelectFiles) {
  // The sizes are 1, 100 and 50 bytes, and only old.htm is aged.
  Doc("small.htm", "x");
  Doc("big.htm", std::string(100, 'x'));
  const auto old = Doc("old.htm", std::string(50, 'x'));
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 10));
  struct Case {
    const char* size_comp;
    int size;
    const char* age_comp;
    int age;
    std::vector<std::string> found;
  };
  // The first row has old.htm at exactly 50 bytes, so "<=" must include the limit itself. In the
  // last row old.htm fails the age limit and small.htm, with 1 byte, is not greater than 1, which
  // leaves big.htm. The rows with 0 or "=>" show a limit that does not filter.
  const Case cases[] = {
      {"<=", 50, "=", 0, {"old.htm", "small.htm"}},
      {"<=", 0, "=", 0, {"big.htm", "old.htm", "small.htm"}},
      {"=>", 50, "=", 0, {"big.htm", "old.htm", "small.htm"}},
      {"=", 0, ">", 5, {"old.htm"}},
      {"=", 0, "=", 0, {"big.htm", "old.htm", "small.htm"}},
      {">", 1, "<", 1, {"big.htm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size_comp) + std::to_string(c.size) + c.age_comp +
                 std::to_string(c.age));
    page_->FileSizeComp1->setEditText(c.size_comp);
    page_->FileSizeLimit->setValue(c.size);
    page_->FileAgeComp1->setEditText(c.age_comp);
    page_->FileAgeLimit->setValue(c.age);
    // No keywords with type 0 match every document, so the limits alone decide what is found.
    Search("");
    EXPECT_EQ(Found(), c.found);
  }
}

TEST_F(SearchControllerTest, StartSearchesWritesAndOpensTheResultsPage) {
  MakeTree();
  page_->CHK_Summary->setChecked(true);
  Search("computer");

  EXPECT_THAT(Found(), ElementsAre("a.htm", "sub/c.htm"));
  EXPECT_EQ(page_->FoundFileNo->text(), "2");
  EXPECT_EQ(controller_->FindText, "computer");
  // The label showed the progress; once the page is written it tells what was examined.
  EXPECT_EQ(page_->LB_Result->text().toStdString(),
            "3 files examined; 0 over the size limit; 0 older/newer than the age limit; 0 "
            "unreadable");
  EXPECT_THAT(host_.errors, IsEmpty());
  EXPECT_EQ(host_.page, 0);
  EXPECT_EQ(host_.opened, QStringList({QString::fromStdString(result_file_)}));
  EXPECT_EQ(location_.text(), "TEVRA Results");
  // current_path() has no trailing slash while exe_dir_ does, hence the one added here.
  EXPECT_EQ(fs::current_path().string() + "/", exe_dir_);

  // Three head lines, four for each document with its summary, and one closing line: 3 + 2 * 4 + 1
  // = 12. The first document therefore starts at index 3 and the second at 7.
  ASSERT_EQ(result_lines_.size(), 12u);
  EXPECT_EQ(result_lines_[0],
            "<TITLE>Search Results for computer</TITLE><META charset=\"utf-8\"><BODY>");
  EXPECT_EQ(result_lines_[1], "<H4>Banner</H4>");
  EXPECT_EQ(result_lines_[2],
            "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>2 documents found</H1>");
  EXPECT_EQ(result_lines_[3], "<B><A HREF=\"" + docs_ + "a.htm\">Alpha<BR></A></B>");
  EXPECT_EQ(result_lines_[4], "<BLOCKQUOTE>A computer with a floppy disk.");
  EXPECT_EQ(result_lines_[7], "<B><A HREF=\"" + docs_ + "sub/c.htm\">Gamma<BR></A></B>");
  std::string saved;
  // Each line ends in CR LF in the file, the last one included, while the lines in memory carry no
  // line end.
  for (const auto& line : result_lines_) saved += line + "\r\n";
  EXPECT_EQ(ReadAll(result_file_), saved);

  // Back to idle, ready for the next search.
  EXPECT_TRUE(page_->PA_Result->isHidden());
  EXPECT_FALSE(page_->HTML_MSG->isHidden());
  EXPECT_TRUE(page_->BT_Start->isEnabled());
  EXPECT_TRUE(page_->ED_SearchString->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(stop_flag_);
}

TEST_F(SearchControllerTest, ResultListIsInTheListsOwnOrder) {
  // The literals are split after the accented letter because a hex escape takes in every hex digit
  // that follows, and the "b" and "c" of "bc.htm" are hex digits. A.htm and a.htm are separate
  // files, so the test needs a file system that tells case apart.
  for (const char* name : {"b.htm", "A.htm", "a.htm",
                           "\xC3\x89"
                           "bc.htm",
                           "\xC3\xA9"
                           "ba.htm",
                           "eb.htm", "Z/x.htm", "y.htm", "longer-name-part-x1.htm",
                           "LONGER-NAME-PART-x2.htm", "longer-name-part-X1.htm"}) {
    Doc(name, "word");
  }
  Search("word");
  // Case is ignored at first: "x1" comes before "x2" whatever the capitals, and names that differ
  // only in case put the capital first. This holds for accented letters too. By raw bytes C3 89
  // would precede C3 A9, but here "ba" precedes "bc" and decides. Accented names follow the plain
  // ones.
  EXPECT_EQ(Found(), (std::vector<std::string>{"A.htm", "a.htm", "b.htm", "eb.htm",
                                               "longer-name-part-X1.htm", "longer-name-part-x1.htm",
                                               "LONGER-NAME-PART-x2.htm", "y.htm", "Z/x.htm",
                                               "\xC3\xA9"
                                               "ba.htm",
                                               "\xC3\x89"
                                               "bc.htm"}));
  page_->FoundFilesListBox1->addItem(QStringLiteral("!.htm"));  // the list still sorts
  EXPECT_EQ(page_->FoundFilesListBox1->Lines().first(), "!.htm");
}

// The result list, the results page and the list's own sorting keep the result order.
TEST_F(SearchControllerTest, ResultListAndPageFollowTheResultOrderTable) {
  const std::vector<std::string>& table = testing::ResultOrderTable();
  // Created in reverse, so that an order taken over from the creation of the files would not pass
  // by accident.
  for (auto it = table.rbegin(); it != table.rend(); ++it) Doc(*it, "word");
  page_->CHK_Summary->setChecked(false);
  Search("word");
  EXPECT_EQ(Found(), table);
  // Without summaries a document takes a single line, between the three head lines and the closing
  // one.
  ASSERT_EQ(result_lines_.size(), 3 + table.size() + 1);
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_THAT(result_lines_[3 + i], HasSubstr("HREF=\"" + docs_ + table[i] + "\""));
  }
  // The same names are now added by hand, again in reverse, to show that the list sorts by itself
  // and does not depend on the order the search delivers.
  page_->FoundFilesListBox1->clear();
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    page_->FoundFilesListBox1->addItem(QString::fromStdString(*it));
  }
  QStringList expected;
  for (const std::string& name : table) expected << QString::fromStdString(name);
  EXPECT_EQ(page_->FoundFilesListBox1->Lines(), expected);
}

// With both options, the page lists titles holding a keyword first, then by hits, and each
// summary shows the text around the first hit; the hidden list keeps its path order.
TEST_F(SearchControllerTest, RelevanceOrderAndSummariesAroundTheHit) {
  // Puts the hits some 3000 characters into the text, so that a summary taken from the beginning
  // of a document cannot contain them.
  const std::string filler = std::string(3000, '.') + " ";
  Doc("a.htm", "<TITLE>One</TITLE>" + filler + "a disk");
  Doc("b.htm", "<TITLE>Two</TITLE>" + filler + "disk disk disk");
  Doc("c.htm", "<TITLE>Disk care</TITLE>" + filler + "a disk");
  Doc("d.htm", "<TITLE>Four</TITLE>" + filler + "one disk");
  // Set after the controller was built, and still in force for the next search.
  settings_.SummaryAroundHit = true;
  settings_.RelevanceOrder = true;
  page_->CHK_Summary->setChecked(true);
  Search("disk");
  EXPECT_EQ(Found(), (std::vector<std::string>{"a.htm", "b.htm", "c.htm", "d.htm"}));
  std::vector<std::string> titles;
  for (const std::string& line : result_lines_) {
    // Keeps what follows the closing quote and bracket of the link, so the comparison sees the
    // titles without the paths.
    if (line.rfind("<B><A HREF=", 0) == 0) titles.push_back(line.substr(line.find("\">") + 2));
  }
  // c.htm leads because its title holds the keyword, then b.htm with three hits. One and Four have
  // one hit each and stay in path order.
  EXPECT_EQ(titles, (std::vector<std::string>{"Disk care<BR></A></B>", "Two<BR></A></B>",
                                              "One<BR></A></B>", "Four<BR></A></B>"}));
  // Index 4 is the summary of the first document listed, here c.htm.
  EXPECT_THAT(result_lines_[4], HasSubstr("...... a <B>disk</B>"));

  // The defaults: path order, the beginning of each document.
  settings_.SummaryAroundHit = false;
  settings_.RelevanceOrder = false;
  Search("disk");
  EXPECT_THAT(result_lines_[3], HasSubstr(">One<"));
  EXPECT_EQ(result_lines_[4].find("<B>"), std::string::npos);
}

TEST_F(SearchControllerTest, AFileNameThatIsNotUtf8StaysOnThePage) {
  // A lone E9 byte is the accented letter in Latin-1 but not valid UTF-8.
  Doc("caf\xE9.htm", "<TITLE>Latin name</TITLE>word");
  page_->CHK_Summary->setChecked(true);
  Search("word");
  ASSERT_EQ(result_lines_.size(), 8u);
  // The link carries the raw byte as %E9 and so still names the file on disk, while the visible
  // text below shows the letter as UTF-8, the charset the page declares.
  EXPECT_EQ(result_lines_[3], "<B><A HREF=\"" + docs_ + "caf%E9.htm\">Latin name<BR></A></B>");
  EXPECT_THAT(result_lines_[5], HasSubstr("caf\xC3\xA9.htm</A>"));
}

TEST_F(SearchControllerTest, KeywordsAndSearchTypesSelectDocuments) {
  MakeTree();
  struct Case {
    const char* keywords;
    int type;
    std::vector<std::string> found;
  };
  // An empty field finds everything for types 0 and 1, but nothing for type 2, where the phrase is
  // one empty string. The leading blank of " floppy disk" is there in a.htm, but a full stop
  // follows "disk", so the phrase with a trailing blank is not found.
  const Case cases[] = {
      {"computer+floppy disk", 0, {"a.htm", "sub/c.htm"}},
      {"computer floppy disk", 0, {"a.htm", "B.htm", "sub/c.htm"}},
      {"computer disk", 1, {"a.htm", "sub/c.htm"}},
      {"computer  disk", 1, {}},  // the doubled blank gives an empty keyword, never found
      {"", 0, {"a.htm", "B.htm", "sub/c.htm"}},
      {"", 1, {"a.htm", "B.htm", "sub/c.htm"}},
      {"", 2, {}},
      {" floppy disk", 2, {"a.htm"}},
      {"floppy disk ", 2, {}},  // the trailing blank is part of the phrase
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.keywords + "\" type " + std::to_string(c.type));
    Search(QString::fromUtf8(c.keywords), c.type);
    EXPECT_EQ(Found(), c.found);
    // The heading keeps the plural for every count, so a single hit reads "1 documents found".
    EXPECT_EQ(result_lines_[2], "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>" +
                                    std::to_string(c.found.size()) + " documents found</H1>");
  }
}

TEST_F(SearchControllerTest, ConvertSymbolsDecidesHowAccentsAreSought) {
  // The same word in two spellings, one per file, so each setting of the box can find just one of
  // them.
  Doc("entity.htm", "un caf&eacute; noir");
  Doc("utf8.htm", "un caf\xC3\xA9 noir");
  page_->CHK_Convert->setChecked(true);
  Search(QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_THAT(Found(), ElementsAre("entity.htm"));
  // The title line shows the keywords as typed, not converted.
  EXPECT_EQ(result_lines_[0],
            "<TITLE>Search Results for caf\xC3\xA9</TITLE><META charset=\"utf-8\"><BODY>");
  page_->CHK_Convert->setChecked(false);
  Search(QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_THAT(Found(), ElementsAre("utf8.htm"));
}

TEST_F(SearchControllerTest, NoDirectoryToSearchAsksForOne) {
  MakeTree();
  // A field text of "- Name" stands for the entry of that name in this section. exe_dir_ ends in a
  // slash, so Docs becomes .../exe/../docs. An entry with no value and an unknown name are treated
  // like an empty field.
  std::ofstream(exe_dir_ + "TEVRA.INI") << "[SrhPath]\nDocs=%exedir%../docs\nEmpty=\n";
  struct Case {
    const char* field;
    bool searched;
  };
  for (const Case& c :
       {Case{"", false}, Case{"- Empty", false}, Case{"- Unknown", false}, Case{"- Docs", true}}) {
    SCOPED_TRACE(c.field);
    // The fake host adds up what it sees, so it is emptied for each row.
    host_.prompts.asked.clear();
    host_.opened.clear();
    page_->DirTreeLimit->setEditText(c.field);
    Search("computer");
    if (c.searched) {
      EXPECT_THAT(host_.prompts.asked, IsEmpty());
      EXPECT_EQ(host_.opened.size(), 1);
      EXPECT_EQ(Found().size(), 2u);
    } else {
      ASSERT_EQ(host_.prompts.asked.size(), 1u);
      EXPECT_EQ(host_.prompts.asked[0].text, "Please choose a directory to search.");
      EXPECT_EQ(host_.prompts.asked[0].type, TMsgType::Information);
      EXPECT_EQ(host_.prompts.asked[0].buttons, TMsgButtons::Ok);
      EXPECT_THAT(host_.opened, IsEmpty());
      EXPECT_TRUE(page_->BT_Start->isEnabled());
    }
  }
}

TEST_F(SearchControllerTest, AMissingDirectoryIsNamedInsteadOfSearched) {
  // A path that is filled in but does not exist gets a message with the path in it, not the
  // general request to choose a directory.
  page_->DirTreeLimit->setEditText(QString::fromStdString(root_ + "/nowhere"));
  Search("computer");
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.prompts.asked[0].text,
            QString::fromStdString("Directory not found: " + root_ + "/nowhere"));
  EXPECT_TRUE(host_.opened.isEmpty());
  EXPECT_FALSE(controller_->Searching());
}

TEST_F(SearchControllerTest, StopAndEscEndARunningScan) {
  // Counting from 100 keeps the names at three digits, f100 to f129, so whichever file the label
  // shows during the scan, it begins with "f1".
  for (int i = 0; i < 30; ++i) Doc("f" + std::to_string(100 + i) + ".htm", "match here");
  for (const bool by_escape : {false, true}) {
    SCOPED_TRACE(by_escape ? "Esc" : "STOP");
    bool checked = false;
    // Queued before the search begins, it runs once the wait enters the event loop. This works
    // only because the scan returns to the event loop before it has gone through all the files.
    QTimer::singleShot(0, [&] {
      // The page while the scan runs: Start and the fields disabled, STOP usable, hourglass.
      EXPECT_TRUE(controller_->Searching());
      EXPECT_FALSE(page_->BT_Start->isEnabled());
      EXPECT_FALSE(page_->ED_SearchString->isEnabled());
      EXPECT_FALSE(page_->DirTreeLimit->isEnabled());
      EXPECT_FALSE(page_->BOX_Advance->isEnabled());
      EXPECT_TRUE(page_->BT_STOP->isEnabled());
      EXPECT_FALSE(page_->PA_Result->isHidden());
      EXPECT_TRUE(page_->HTML_MSG->isHidden());
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
      EXPECT_THAT(page_->LB_Result->text().toStdString(), HasSubstr(docs_ + "f1"));
      if (by_escape) {
        QTest::keyClick(page_->BT_STOP, Qt::Key_Escape);
      } else {
        QTest::mouseClick(page_->BT_STOP, Qt::LeftButton);
      }
      // Reached only if the callback ran and its ASSERT held. Without this flag, a callback that
      // never ran would leave all its checks out unnoticed.
      checked = true;
    });
    Search("match");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(scan_.Aborted);
    const auto found = Found();
    ASSERT_FALSE(found.empty());
    // The count includes the stop line, so fewer than 30 lines means that the scan ended early.
    EXPECT_LT(found.size(), 30u);
    // The stop line begins with blanks and comes first in the list.
    EXPECT_EQ(page_->FoundFilesListBox1->Lines().first().toStdString(), kAbortedLine);
    // The counter stays at 0 after a stop, while the heading of the page counts the documents
    // found so far, which is the list without its stop line.
    EXPECT_EQ(page_->FoundFileNo->text(), "0");
    const int documents = static_cast<int>(found.size()) - 1;  // without the stop line
    EXPECT_EQ(result_lines_[2], "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>" +
                                    std::to_string(documents) + " documents found</H1>");
    EXPECT_EQ(result_lines_[3], "<H3>*** Search Aborted by User ***</H3>");
    // The host is not emptied between the two rounds, so the second one brings the count to 2. A
    // stopped search still opens its page.
    EXPECT_EQ(host_.opened.size(), by_escape ? 2 : 1);
    EXPECT_FALSE(stop_flag_);
    EXPECT_TRUE(page_->BT_Start->isEnabled());
  }
}

TEST_F(SearchControllerTest, EnterInTheKeywordFieldStartsASearch) {
  MakeTree();
  page_->ED_SearchString->setText("computer");
  // Goes through the field itself and not through Search(), so it also covers the connection from
  // the key to the controller.
  QTest::keyClick(page_->ED_SearchString, Qt::Key_Return);
  ASSERT_TRUE(test::WaitForSearch(*controller_));
  EXPECT_EQ(host_.opened, QStringList({QString::fromStdString(result_file_)}));
  EXPECT_EQ(Found().size(), 2u);
}

TEST_F(SearchControllerTest, SearchResultsBeforeAndAfterASearch) {
  controller_->BT_IndexClick();
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.prompts.asked[0].text, "No search result has been saved yet");
  EXPECT_EQ(host_.prompts.asked[0].type, TMsgType::Information);
  EXPECT_THAT(host_.opened, IsEmpty());

  MakeTree();
  Search("computer");
  host_.opened.clear();
  controller_->BT_IndexClick();
  EXPECT_EQ(host_.opened, QStringList({QString::fromStdString(result_file_)}));

  // A later run of the program finds the saved page.
  TFileScan scan;
  std::vector<std::string> lines;
  bool stop = false;
  TSearchPage page;
  // This controller has its own page, scanner and lines, so it can learn of the earlier search
  // only from the saved file. The host is shared: the count of opened pages goes on to 2, and the
  // one prompt is still that of the first click.
  TSearchController again(host_, page, scan, settings_, result_file_, lines, stop, nullptr);
  again.BT_IndexClick();
  EXPECT_EQ(host_.opened.size(), 2);
  EXPECT_EQ(host_.prompts.asked.size(), 1u);
}

TEST_F(SearchControllerTest, DirectoryChooserStartsAtTheFieldOrTheHomeFolder) {
  page_->DirTreeLimit->setEditText("");
  // One answer for two prompts: the second click finds none left, which counts as cancelling and
  // must leave the field as it was.
  host_.prompts.answers.push_back(QStringLiteral("/chosen/dir"));
  controller_->BT_DirTreeClick();
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.prompts.asked[0].kind, "dir");
  EXPECT_EQ(host_.prompts.asked[0].file.start_dir, QString::fromStdString(HomeDir()));
  EXPECT_EQ(page_->DirTreeLimit->currentText(), "/chosen/dir");

  controller_->BT_DirTreeClick();  // cancelled
  EXPECT_EQ(host_.prompts.asked[1].file.start_dir, "/chosen/dir");
  EXPECT_EQ(page_->DirTreeLimit->currentText(), "/chosen/dir");
}

TEST_F(SearchControllerTest, CtrlCCopiesTheSelectedKeywords) {
  QApplication::clipboard()->setText("before");
  page_->ED_SearchString->setText("floppy disk");
  page_->ED_SearchString->setSelection(0, 6);
  // Ctrl+Shift+C must not copy; the text put on the clipboard beforehand would give it away.
  controller_->ED_SearchStringKeyUp(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  // Sent to the field as a real key release, so this part covers the event route as well as the
  // handler called directly above.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(page_->ED_SearchString, &release);
  EXPECT_EQ(QApplication::clipboard()->text(), "floppy");
}

TEST_F(SearchControllerTest, UnwritableResultsFileIsReportedAndTheWindowGoesOn) {
  MakeTree();
  // The folder does not exist, so the file cannot be created, even by root. The scan itself is not
  // affected, and its count of 2 is still shown.
  result_file_ = root_ + "/missing/QXRESULT.HTM";
  Search("computer");
  ASSERT_EQ(host_.errors.size(), 1);
  EXPECT_THAT(host_.errors[0].toStdString(), HasSubstr("Unable to write to " + result_file_));
  EXPECT_THAT(host_.opened, IsEmpty());
  EXPECT_EQ(page_->FoundFileNo->text(), "2");
  EXPECT_TRUE(page_->BT_Start->isEnabled());
  EXPECT_FALSE(controller_->Searching());
  // The wait cursor, the progress panel and the disabled button have to be undone on this path
  // too, or the page would look busy for good.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(page_->LB_Scan->isVisibleTo(page_.get())) << "still reads \"Scanning\"";
  EXPECT_TRUE(page_->PA_Result->isHidden()) << "still reads \"Generate summary\" with STOP";
  EXPECT_FALSE(page_->HTML_MSG->isHidden());
}

TEST_F(SearchControllerTest, BadInputStillGivesAWellFormedPage) {
  MakeTree();
  // The length is given because the bytes start with a zero, where a string built from the bare
  // literal would end: 6 bytes, " computer " with 10, and 6 more make 22.
  Doc("binary.htm", std::string("\x00\x01\x02<\xff\xfe computer \x00>\x1b[0m", 22));
  Doc("long.htm", "<TITLE>" + std::string(10000, 't') + "</TITLE> computer");
  // The name has characters that mean something in HTML. The loop below checks that "<name>" does
  // not reach the page unescaped.
  Doc("odd&<name>.htm", "<TITLE>x</TITLE>computer");
  const auto gone = Doc("zz_unreadable.htm", "computer");
  fs::permissions(gone, fs::perms::none);
  page_->CHK_Summary->setChecked(true);
  // Blank-free long text, quotes and bare plus signs as keywords, each with all three search
  // types; the page must come out complete every time.
  for (const QString& keywords :
       {QString(1000, 'k'), QStringLiteral("\"\"\"+++\""), QStringLiteral("+"),
        QStringLiteral("\"computer\""), QStringLiteral("computer")}) {
    SCOPED_TRACE(keywords.left(20).toStdString());
    for (int type : {0, 1, 2}) {
      host_.opened.clear();
      Search(keywords, type);
      EXPECT_THAT(host_.errors, IsEmpty());
      EXPECT_EQ(host_.opened.size(), 1);
      // Three head lines and the closing line are there even when nothing was found.
      ASSERT_GE(result_lines_.size(), 4u);
      EXPECT_EQ(result_lines_.back(), "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>");
      // The first two lines hold the keywords and the banner; text taken from the documents can
      // appear only after them.
      for (size_t i = 2; i < result_lines_.size(); ++i) {
        EXPECT_EQ(result_lines_[i].find('\0'), std::string::npos);
        EXPECT_EQ(result_lines_[i].find("<name>"), std::string::npos);
      }
    }
  }
}

TEST_F(SearchControllerTest, WithTheIndexOnSearchesFindWhatAScanFindsAndADamagedIndexIsSaidOnce) {
  MakeTree();
  settings_.UseIndex = true;
  settings_.IndexFolder = root_ + "/index";
  Search("floppy");  // no index yet: the scan answers
  EXPECT_THAT(Found(), ElementsAre("a.htm", "B.htm"));

  controller_->MNU_BuildIndexClick();
  // Building goes on in the event loop, so it is polled for up to 500 * 10 ms, about 5 seconds,
  // and the ASSERT after it tells a slow build from a finished one.
  for (int i = 0; i < 500 && controller_->BuildingIndex(); ++i) QTest::qWait(10);
  ASSERT_FALSE(controller_->BuildingIndex());
  // All four files are indexed, d.txt too, although a search with the initial file specifications
  // examines three.
  ASSERT_THAT(host_.statuses.last().toStdString(), HasSubstr("Index built: 4 files"));
  const std::string file = DefaultIndexFile(docs_, settings_.IndexFolder);
  ASSERT_TRUE(fs::exists(file));

  // Rewritten after the index was built. The new text gains "floppy" and loses "computer" and
  // "disk", so the two searches below fail if the answer comes from the indexed content alone.
  Doc("sub/c.htm", "<TITLE>Gamma</TITLE>now a floppy too");
  Search("floppy");
  EXPECT_THAT(Found(), ElementsAre("a.htm", "B.htm", "sub/c.htm"));
  Search("computer+disk", 0);
  EXPECT_THAT(Found(), ElementsAre("a.htm"));

  std::ofstream(file, std::ios::binary | std::ios::trunc) << "not an index";
  host_.statuses.clear();
  Search("floppy");
  // Said with what the search examined, where it is not overwritten; and only once.
  EXPECT_THAT(host_.statuses.last().toStdString(),
              AllOf(HasSubstr("Searching without the index"), HasSubstr("files examined")));
  // Emptied so that the second search is judged by its own status texts: the results stay the
  // same, but the message is not repeated.
  host_.statuses.clear();
  Search("floppy");
  EXPECT_THAT(Found(), ElementsAre("a.htm", "B.htm", "sub/c.htm"));
  EXPECT_EQ(host_.statuses.filter(QStringLiteral("Searching without the index")).size(), 0);
  EXPECT_THAT(host_.errors, IsEmpty());

  // The program's own index is rebuilt whatever became of it.
  controller_->MNU_BuildIndexClick();
  for (int i = 0; i < 500 && controller_->BuildingIndex(); ++i) QTest::qWait(10);
  ASSERT_THAT(host_.statuses.last().toStdString(), HasSubstr("Index built"));
  host_.statuses.clear();
  // With a good index in place again, the search finds the same files and has no reason to mention
  // the index.
  Search("floppy");
  EXPECT_THAT(Found(), ElementsAre("a.htm", "B.htm", "sub/c.htm"));
  EXPECT_EQ(host_.statuses.filter(QStringLiteral("Searching without the index")).size(), 0);
}

}  // namespace
}  // namespace tevra
