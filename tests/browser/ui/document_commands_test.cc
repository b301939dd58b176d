// The document commands on a free-standing browser page: find again with the keywords of the
// last search, the find dialog, the plain-text export, Save As and printing.
#include "browser/ui/document_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <stdexcept>

#include <sys/stat.h>

#include "browser/hit_finder.h"
#include "browser/ui/find_dialog.h"
#include "browser_test_window.h"
#include "platform/process.h"
#include "support/scripted_prompts.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/page_stream.h"

namespace tevra {
namespace {

// Starts no process: it notes each call to StartDetached and answers with the result the test has
// chosen.
class TRecordingLauncher : public TLauncher {
 public:
  // One entry per call, program and arguments joined by spaces, as in "<program> TMPFILE.TXT".
  QStringList started;
  TStartResult result = TStartResult::Started;
  TStartResult StartDetached(const QString& program, const QStringList& arguments) override {
    // Noted before the result is returned, so an attempt answered with NotFound is listed too.
    started << program + " " + arguments.join(' ');
    return result;
  }
  bool OpenUrl(const QString&) override { return true; }
};

// Records the whole print request, which the scripted prompts reduce to its proposed range.
class TPrintRecordingPrompts : public TScriptedPrompts {
 public:
  // One copy per call, in order, so the proposed limits can be checked after the handler has
  // returned.
  std::vector<TPrintRequest> requests;
  // Records first and then hands over to the base class, so scripted answers and the asked list
  // work as usual.
  std::optional<TPrintAnswer> Print(QWidget* parent, QPrinter& printer,
                                    const TPrintRequest& request) override {
    requests.push_back(request);
    return TScriptedPrompts::Print(parent, printer, request);
  }
};

// Gives a marker instead of empty bytes for a file that cannot be opened, so a missing file does
// not compare equal to an empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces any earlier content. A failed ASSERT_TRUE leaves only this helper, not the calling
// test, though the test is still marked as failed.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Puts the commands on a fake host, real widgets and a recording launcher, with a fresh temporary
// folder for each test. Tests set the search fields, call a handler through Run and then read the
// viewer, the host's lists or the files.
class DocumentCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Canonical because the temporary folder may lie behind a symbolic link and the tests compare
    // paths as plain strings. The trailing slash lets them append a file name directly.
    path_ = QFileInfo(dir_.path()).canonicalFilePath() + "/";
    // The two functions read the fixture's fields at the time of the call, so a test can change
    // the search after SetUp and the commands see the new values.
    commands_ = std::make_unique<TDocumentCommands>(
        host_, page_.w, launcher_, [this] { return search_strings_; },
        [this] { return search_find_text_; });
    commands_->Bind({});
  }

  // Looked up at each call instead of being kept, and null if the active viewer is not a
  // QTextBrowser.
  QTextBrowser* Frame() { return qobject_cast<QTextBrowser*>(page_.viewer->ActiveViewer()); }
  int SelectionStart() { return Frame()->textCursor().selectionStart(); }
  QString Selected() { return page_.viewer->SelectedText(); }
  // Joins every message asked so far. Nothing is cleared here, so a later check in the same test
  // sees the earlier messages as well, and "" means there was none.
  QString Messages() {
    QStringList texts;
    for (const auto& a : host_.prompts.asked)
      if (a.kind == "message") texts << a.text;
    return texts.join(" | ");
  }
  // Runs a handler as the window does: its error goes to the host.
  template <typename F>
  void Run(F handler) {
    host_.Guarded([&] { ((*commands_).*handler)(); });
  }

  QTemporaryDir dir_;
  QString path_;
  test::TFakeHost host_;
  test::TTestBrowserPage page_;
  std::vector<std::string> search_strings_;
  QString search_find_text_;
  TRecordingLauncher launcher_;
  // Built from host_, page_.w and launcher_, so it is declared after them and is destroyed while
  // they still exist.
  std::unique_ptr<TDocumentCommands> commands_;
};

// In the plain text the matches start at 2 (computer), 18 (floppy disk), 39 (Computer) and 53
// (floppy disk). The walk visits 2, 39 and 53: after the second computer the caret is already past
// 18.
TEST_F(DocumentCommandsTest, FindAgainWalksTheTextThenTheKeywordsAfterTheCaret) {
  page_.viewer->LoadFromString(
      "<p>A computer with a floppy disk. Another Computer. The floppy disk drive.</p>");
  search_find_text_ = "computer+floppy disk";
  // The same search in two forms: the text as typed, which the dialog shows and the message
  // quotes, and the single keywords that are looked for.
  search_strings_ = {"computer", "floppy disk"};
  commands_->MNU_FindF2Click();
  TFindDialog& dialog = commands_->FindDialog();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.FindText(), "computer+floppy disk") << "the search put its keywords there";
  EXPECT_EQ(dialog.objectName(), "FindDialog");
  EXPECT_FALSE(dialog.CHK_WholeWord->isVisible());
  EXPECT_FALSE(dialog.CHK_WholeWord->isEnabled());
  EXPECT_TRUE(dialog.CHK_MatchCase->isVisible());

  // Each find leaves the caret behind its match: the walk goes through both computers, then
  // on to the floppy disk that still follows the caret, never back to the top.
  QStringList walk;
  std::vector<int> starts;
  for (int i = 0; i < 3; ++i) {
    Run(&TDocumentCommands::FindDialogFind);
    walk << Selected();
    starts.push_back(SelectionStart());
  }
  EXPECT_EQ(walk, (QStringList{"computer", "Computer", "floppy disk"}));
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]) << "the first floppy disk lies before the caret";
  EXPECT_EQ(Messages(), "");

  // Neither keyword occurs after the last match, so the fourth find reports the whole typed text
  // and moves nothing.
  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(Messages(), "\"computer+floppy disk\" not found");
  EXPECT_EQ(host_.prompts.asked.back().type, TMsgType::Information);
  EXPECT_EQ(Selected(), "floppy disk") << "the selection stays";
  EXPECT_EQ(SelectionStart(), starts[2]);
}

TEST_F(DocumentCommandsTest, FindRespectsMatchCaseAndStartsEmpty) {
  page_.viewer->LoadFromString("<p>Alpha beta alpha</p>");
  // No find and no search yet: the empty text is found nowhere.
  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(Messages(), "\"\" not found");

  TFindDialog& dialog = commands_->FindDialog();
  dialog.SetFindText("alpha");
  // With case respected the "Alpha" at 0 is passed over and the one at 11 is found, which is why
  // the start must be above 0.
  dialog.CHK_MatchCase->setChecked(true);
  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(Selected(), "alpha");
  EXPECT_GT(SelectionStart(), 0);

  // The dialog's own button and Enter in its text field find as well.
  commands_->MNU_FindF2Click();
  // The find above left the caret behind the last match, so without this move no further match
  // would follow it.
  Frame()->moveCursor(QTextCursor::Start);
  dialog.CHK_MatchCase->setChecked(false);
  dialog.BT_FindNext->click();
  EXPECT_EQ(Selected(), "Alpha");
  // Goes on from behind the "Alpha" at 0, so it reaches the second word and not the first again.
  QTest::keyClick(dialog.ED_FindText, Qt::Key_Return);
  EXPECT_EQ(Selected(), "alpha");
}

// The dialog takes the search's text when that text has changed since it was last taken. Typed
// text therefore survives a find while the search is still "first", and gives way once it is
// "second".
TEST_F(DocumentCommandsTest, ANewSearchReplacesTheFindTextOnlyWhenItRan) {
  commands_->MNU_FindF2Click();
  TFindDialog& dialog = commands_->FindDialog();
  search_find_text_ = "first";
  page_.w.NB_MAIN->addTab(new QWidget, "a");
  // The first tab added becomes current by itself, so a second one is needed for
  // setCurrentIndex(1) to be a change of page.
  page_.w.NB_MAIN->addTab(new QWidget, "b");
  page_.w.NB_MAIN->setCurrentIndex(1);  // a search shows its results
  EXPECT_EQ(dialog.FindText(), "first") << "taken when the page changes";
  dialog.SetFindText("typed by the user");
  // The page is empty and the find has nothing to hit; only what happens to the dialog's text
  // matters here.
  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(dialog.FindText(), "typed by the user");
  search_find_text_ = "second";
  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(dialog.FindText(), "second");
}

// A document opened from the results page shows every hit of the last search, the first in
// view; F3 and Shift+F3 walk them round the ends; the page itself, the document and what is
// copied stay as they are.
TEST_F(DocumentCommandsTest, HitsOfTheLastSearchAreMarkedAndWalked) {
  // Holds the keyword itself, so the count of 0 below shows that the page was left out, not that
  // it had nothing to mark.
  WriteFile(path_ + "results.htm", "<A HREF=\"doc.htm\">Doc</A> floppy disk");
  // Two hits here, in different case, and one in the last paragraph make three; the link's title
  // attribute repeats the words without adding a fourth.
  QByteArray doc = "<title>T</title><p>A floppy disk, a FLOPPY DISK.</p>";
  for (int i = 0; i < 200; ++i) doc += "<p>filler line " + QByteArray::number(i) + "</p>";
  doc += "<p>Last floppy disk. <a title=\"floppy disk\" href=x>link</a></p>";
  // Text after the last hit gives the view room to scroll it up; at the very end of the document
  // it could only come to rest near the bottom.
  for (int i = 0; i < 100; ++i) doc += "<p>more filler " + QByteArray::number(i) + "</p>";
  WriteFile(path_ + "doc.htm", doc);
  WriteFile(path_ + "other.htm", "<p>floppy disk elsewhere</p>");
  THitRules rules;
  rules.keywords = {"floppy disk"};
  // The first function supplies the keywords, the second the path by which the results page is
  // told from the documents opened out of it.
  commands_->SetSearchHits([&] { return rules; }, [&] { return path_ + "results.htm"; });
  page_.viewer->resize(500, 300);
  page_.viewer->show();

  page_.viewer->LoadFromFile(path_ + "results.htm");
  EXPECT_EQ(page_.viewer->HitCount(), 0) << "the results page itself is not marked";
  page_.viewer->LoadFromFile(path_ + "doc.htm");
  // Taken before the walk and compared after it, so a walk that wrote formatting into the document
  // would show up.
  const QString shown = Frame()->toHtml();
  EXPECT_EQ(page_.viewer->HitCount(), 3) << "the attribute is not shown, so it is no hit";
  EXPECT_EQ(host_.status_text, "Hit 1 of 3");
  EXPECT_EQ(Selected(), "floppy disk");
  // One extra selection per hit, the current one included. Extra selections are drawn over the
  // text and are not part of the QTextDocument.
  EXPECT_EQ(Frame()->extraSelections().size(), 3);

  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(Selected(), "FLOPPY DISK");
  EXPECT_EQ(host_.status_text, "Hit 2 of 3");
  Run(&TDocumentCommands::FindDialogFind);
  const int scrolled = Frame()->verticalScrollBar()->value();
  EXPECT_GT(scrolled, 0) << "the last hit is far down";
  const QRect at = Frame()->cursorRect();
  EXPECT_GT(at.top(), 0);
  EXPECT_LT(at.top(), Frame()->viewport()->height() / 2) << "about a third from the top";
  // The third find from hit 1 runs past hit 3 and wraps, and one step back from hit 1 wraps the
  // other way to 3.
  Run(&TDocumentCommands::FindDialogFind);
  EXPECT_EQ(host_.status_text, "Hit 1 of 3 (passed the end, continued from the top)");
  Run(&TDocumentCommands::FindPrevious1Click);
  EXPECT_EQ(host_.status_text, "Hit 3 of 3 (passed the top, continued from the end)");
  EXPECT_EQ(Messages(), "");

  EXPECT_EQ(Frame()->toHtml(), shown) << "the marks are no part of the document";
  EXPECT_EQ(ReadAll(path_ + "doc.htm"), doc);
  Run(&TDocumentCommands::Copy1Click);
  EXPECT_EQ(QApplication::clipboard()->text(), "floppy disk");

  // Another document reached from here is not marked; the text typed into the find dialog is.
  page_.viewer->LoadFromFile(path_ + "other.htm");
  // The file contains the keyword, but it was reached from doc.htm and not from the results page.
  EXPECT_EQ(page_.viewer->HitCount(), 0);
  TFindDialog& dialog = commands_->FindDialog();
  // Typing alone marks the matches, without a find, and a part of a word counts: "else" matches in
  // "elsewhere".
  QTest::keyClicks(dialog.ED_FindText, "else");
  EXPECT_EQ(page_.viewer->HitCount(), 1);
  EXPECT_EQ(dialog.LB_Count->text(), "1 match");
  dialog.CHK_MatchCase->setChecked(true);
  // In the page "else" is followed by "w", so one more letter "a" in either case leaves nothing to
  // match.
  QTest::keyClick(dialog.ED_FindText, Qt::Key_A, Qt::ShiftModifier);
  EXPECT_EQ(dialog.LB_Count->text(), "No match");

  // With the preference off, nothing is marked and F3 finds as it always did.
  commands_->HitHighlighting.enabled = false;
  // The results page is loaded again first because only a document opened from it would have its
  // hits marked; otherwise the 0 would prove nothing about the preference.
  page_.viewer->LoadFromFile(path_ + "results.htm");
  page_.viewer->LoadFromFile(path_ + "doc.htm");
  EXPECT_EQ(page_.viewer->HitCount(), 0);
  // On request the hits are marked all the same.
  Run(&TDocumentCommands::MNU_HighlightHitsClick);
  EXPECT_EQ(page_.viewer->HitCount(), 3);
}

// A large document comes in slice by slice: once it is whole, every hit in it is marked and the
// first stays the current one.
TEST_F(DocumentCommandsTest, HitsOfALargeDocumentShownSliceBySlice) {
  // The file written below has about 119,000 bytes, well over the 65,536 given here, so it does
  // not fit into one slice of that size.
  SetPageStreamSizes(64 * 1024, 0);
  struct TReset {
    // The sizes are shared by the whole process. Resetting them in a destructor also covers the
    // early return of a failed ASSERT.
    ~TReset() { SetPageStreamSizes(0, 0); }
  } reset;
  WriteFile(path_ + "results.htm", "<A HREF=\"big.htm\">Big</A>");
  QByteArray big = "<title>Big</title>";
  for (int i = 0; i < 3000; ++i)
    big += "<p>Paragraph " + QByteArray::number(i) + " on a floppy disk.</p>\n";
  WriteFile(path_ + "big.htm", big);
  THitRules rules;
  rules.keywords = {"floppy disk"};
  commands_->SetSearchHits([&] { return rules; }, [&] { return path_ + "results.htm"; });
  page_.viewer->resize(500, 300);
  page_.viewer->show();
  page_.viewer->LoadFromFile(path_ + "results.htm");
  page_.viewer->LoadFromFile(path_ + "big.htm");
  auto* loading = page_.viewer->findChild<QProgressBar*>("PB_Loading");
  ASSERT_NE(loading, nullptr);
  // The slices arrive through the event loop, which the test has to run itself. If the deadline
  // passes first, the loop ends and the hit count below fails instead of the test hanging.
  QDeadlineTimer deadline(60000);
  while (loading->isVisible() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  EXPECT_EQ(page_.viewer->HitCount(), 3000);
  // CurrentHit counts from 0 while the status text counts from 1, so both checks name the first
  // hit.
  EXPECT_EQ(page_.viewer->CurrentHit(), 0);
  EXPECT_EQ(host_.status_text, "Hit 1 of 3000");
}

// The word "one" starts at 0 and at 8. From the end the steps back give 8, then 0, and the third
// reports not found instead of wrapping, as no search hits are marked here.
TEST_F(DocumentCommandsTest, FindPreviousFindsBackwardsFromTheCaret) {
  page_.viewer->LoadFromString("<p>one two one two</p>");
  TFindDialog& dialog = commands_->FindDialog();
  dialog.SetFindText("one");
  Frame()->moveCursor(QTextCursor::End);
  Run(&TDocumentCommands::FindPrevious1Click);
  EXPECT_EQ(SelectionStart(), 8);
  Run(&TDocumentCommands::FindPrevious1Click);
  EXPECT_EQ(SelectionStart(), 0);
  Run(&TDocumentCommands::FindPrevious1Click);
  EXPECT_EQ(Messages(), "\"one\" not found");
  // No search hits were set in this test, so the request is answered with a message, which joins
  // the one already there.
  Run(&TDocumentCommands::MNU_HighlightHitsClick);
  EXPECT_EQ(Messages(),
            "\"one\" not found | There are no search keywords yet: run a search first.");
}

TEST_F(DocumentCommandsTest, ExportWritesTheTextIntoTheCurrentDirectoryAndOpensTheEditor) {
  // Tags are dropped but the line break inside the A tag is kept, so "One <A\r\nHREF=...>two"
  // becomes "One \r\ntwo".
  WriteFile(path_ + "doc.htm", "<HTML><BODY>\r\nOne <A\r\nHREF=\"x.htm\">two</A>\r\n</BODY>\r\n");
  page_.viewer->LoadFromFile(path_ + "doc.htm");
  const QString before = QDir::currentPath();
  // The export writes TMPFILE.TXT by its bare name, so it lands in the current directory. That
  // directory belongs to the whole process and is put back at the end.
  ASSERT_TRUE(QDir::setCurrent(path_));
  Run(&TDocumentCommands::MNU_ExportASCIIClick);
  EXPECT_EQ(ReadAll(path_ + "TMPFILE.TXT"), "\r\nOne \r\ntwo\r\n\r\n");
  // The editor gets the bare name too and depends on the same current directory.
  EXPECT_EQ(launcher_.started, QStringList{NativeProgram("NOTEPAD") + " TMPFILE.TXT"});

  // The editor missing: the program starter's message.
  launcher_.result = TStartResult::NotFound;
  Run(&TDocumentCommands::MNU_ExportASCIIClick);
  EXPECT_TRUE(Messages().contains("not found")) << Messages().toStdString();

  // No document: nothing is written, nothing started.
  QFile::remove(path_ + "TMPFILE.TXT");
  page_.viewer->Clear();
  launcher_.started.clear();
  Run(&TDocumentCommands::MNU_ExportASCIIClick);
  // The list is never cleared here, so exactly one entry also shows that the missing editor above
  // came as a message and not as an error.
  EXPECT_EQ(host_.errors.size(), 1);
  EXPECT_FALSE(QFileInfo::exists(path_ + "TMPFILE.TXT"));
  EXPECT_TRUE(launcher_.started.isEmpty());
  QDir::setCurrent(before);
}

// The window writes the page from memory (the file on disk may have changed since).
TEST_F(DocumentCommandsTest, SaveAsOfTheResultsPageHasTheHostWriteThePageHeldInMemory) {
  WriteFile(path_ + "results.htm", "changed on disk since");
  page_.viewer->LoadFromFile(path_ + "results.htm");
  page_.w.ED_Location->setText("TEVRA Results");
  // Only the chooser needs an answer: saved.htm does not exist yet, so no overwrite question
  // follows.
  host_.prompts.answers = {path_ + "saved.htm"};
  Run(&TDocumentCommands::SaveAs1Click);
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  const auto& asked = host_.prompts.asked[0].file;
  EXPECT_EQ(asked.file_name, "UNTITLED.HTM");
  EXPECT_EQ(asked.start_dir, "") << "the start folder stays as it was";
  EXPECT_EQ(asked.filter, "HTM Files|*.HTM|HTML Files|*.HTML|All Files|*.*");
  EXPECT_EQ(host_.saved_results, QStringList{path_ + "saved.htm"});
  // The fake host notes the request without writing, so a file at this path could only come from
  // the command copying by itself.
  EXPECT_FALSE(QFile::exists(path_ + "saved.htm")) << "the file on disk is not copied";
  EXPECT_EQ(host_.opened, QStringList{path_ + "saved.htm"});
}

TEST_F(DocumentCommandsTest, SaveAsCopiesTheDocumentKeepingItsDateAndAsksBeforeOverwriting) {
  WriteFile(path_ + "page.htm", "<p>original</p>");
  {
    // setFileTime needs an open file; the block closes it before the viewer loads the page.
    QFile file(path_ + "page.htm");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
                                 QFileDevice::FileModificationTime));
  }
  page_.viewer->LoadFromFile(path_ + "page.htm");
  QDir().mkpath(path_ + "out");
  WriteFile(path_ + "out/copy.htm", "older copy");

  // No at the overwrite question: nothing written, nothing opened.
  host_.prompts.answers = {path_ + "out/copy.htm", TMsgResult::No};
  Run(&TDocumentCommands::SaveAs1Click);
  ASSERT_EQ(host_.prompts.asked.size(), 2u);
  EXPECT_EQ(host_.prompts.asked[0].file.file_name, "page.htm");
  EXPECT_EQ(host_.prompts.asked[0].file.start_dir, path_);
  EXPECT_EQ(host_.prompts.asked[1].text, "File already exists, overwrite?");
  EXPECT_EQ(host_.prompts.asked[1].type, TMsgType::Warning);
  EXPECT_EQ(host_.prompts.asked[1].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(ReadAll(path_ + "out/copy.htm"), "older copy");
  EXPECT_TRUE(host_.opened.isEmpty());

  host_.prompts.answers = {path_ + "out/copy.htm", TMsgResult::Yes};
  Run(&TDocumentCommands::SaveAs1Click);
  EXPECT_EQ(ReadAll(path_ + "out/copy.htm"), "<p>original</p>");
  EXPECT_EQ(QFileInfo(path_ + "out/copy.htm").lastModified(),
            QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
  // A single entry for both attempts, as the refused one opened nothing.
  EXPECT_EQ(host_.opened, QStringList{path_ + "out/copy.htm"});
  EXPECT_TRUE(host_.errors.isEmpty()) << host_.errors.join("\n").toStdString();
}

TEST_F(DocumentCommandsTest, SaveAsOntoItselfOrIntoNowhereFailsAndKeepsEverything) {
  WriteFile(path_ + "page.htm", "<p>keep me</p>");
  page_.viewer->LoadFromFile(path_ + "page.htm");
  // The first target is the source itself, where opening it for writing would empty it before it
  // is read; the second lies in a folder that does not exist.
  for (const QString& target : {path_ + "page.htm", path_ + "gone/page.htm"}) {
    host_.prompts.answers = {target, TMsgResult::Yes};
    // Cleared on each pass so that the count of 1 belongs to this target alone.
    host_.errors.clear();
    Run(&TDocumentCommands::SaveAs1Click);
    EXPECT_EQ(host_.errors.size(), 1) << target.toStdString();
    EXPECT_EQ(ReadAll(path_ + "page.htm"), "<p>keep me</p>");
    EXPECT_TRUE(host_.opened.isEmpty());
  }
  // Cancelling the chooser asks nothing more.
  host_.prompts.asked.clear();
  Run(&TDocumentCommands::SaveAs1Click);
  EXPECT_EQ(host_.prompts.asked.size(), 1u);
}

TEST_F(DocumentCommandsTest, PrintProposesTheWholeDocumentAndPrintsTheChosenPages) {
  TPrintRecordingPrompts prompts;
  // The fixture's host has prompts of a fixed type, so this one overrides Prompts() to hand out
  // the recording ones; p must be set before a command asks.
  struct THost2 : test::TFakeHost {
    TPrompts* p = nullptr;
    TPrompts& Prompts() override { return *p; }
  } host;
  host.p = &prompts;
  // Printing needs neither the keywords nor the search text, so both functions are left null.
  TDocumentCommands commands(host, page_.w, launcher_, nullptr, nullptr);
  QString long_page = "<h1>Printed</h1>";
  for (int i = 0; i < 300; ++i) long_page += QString("<p>line %1</p>").arg(i);
  page_.viewer->LoadFromString(long_page);
  QPrinter& printer = commands.Printer();
  // A PDF file needs no real printer, and its pages can be counted in the bytes.
  printer.setOutputFormat(QPrinter::PdfFormat);

  // An empty range stands for Cancel.
  auto print = [&](int from, int to, const QString& name) {
    printer.setOutputFileName(path_ + name);
    prompts.answers.clear();
    if (from > 0) prompts.answers.emplace_back(std::in_place_type<TPrintAnswer>, from, to);
    commands.MNU_PrintClick();
    // The search for "/Type /Page" also matches the "/Type /Pages" nodes of the page tree, so
    // those are subtracted: five pages and one node give 6 - 1 = 5.
    return ReadAll(path_ + name).count("/Type /Page") - ReadAll(path_ + name).count("/Type /Pages");
  };
  const int all = print(1, 999, "all.pdf");
  ASSERT_EQ(prompts.requests.size(), 1u);
  EXPECT_EQ(prompts.requests[0].min_page, 1);
  // The proposal is fixed and does not follow the length of the document: 1 to 999 within limits
  // of 1 to 1000.
  EXPECT_EQ(prompts.requests[0].max_page, 1000);
  EXPECT_EQ(prompts.requests[0].from_page, 1);
  EXPECT_EQ(prompts.requests[0].to_page, 999);
  // At least three pages are needed for the range 2 to 3 below to give two full pages.
  EXPECT_GE(all, 3);
  EXPECT_EQ(print(2, 3, "two.pdf"), 2);
  print(0, 0, "cancelled.pdf");
  EXPECT_FALSE(QFileInfo::exists(path_ + "cancelled.pdf"));

  // A link in a folder every user can write to is not followed: the file it names stays.
  const QString shared = path_ + "shared/";
  ASSERT_TRUE(QDir().mkpath(shared));
  // World-writable with the sticky bit, as /tmp usually is. It is set by chmod because the mode of
  // a newly made folder is cut down by the umask.
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  WriteFile(path_ + "victim.txt", "victim");
  ASSERT_TRUE(QFile::link(path_ + "victim.txt", shared + "print.pdf"));
  printer.setOutputFileName(shared + "print.pdf");
  prompts.answers.emplace_back(std::in_place_type<TPrintAnswer>, 1, 999);
  // Called directly and not through a guarding host, so the exception reaches the test.
  EXPECT_THROW(commands.MNU_PrintClick(), std::runtime_error);
  EXPECT_EQ(ReadAll(path_ + "victim.txt"), "victim");

  // Printer setup works on the same printer.
  prompts.answers = {true};
  commands.MNU_PrintSetupClick();
  EXPECT_EQ(prompts.asked.back().kind, "setup");
}

}  // namespace
}  // namespace tevra
