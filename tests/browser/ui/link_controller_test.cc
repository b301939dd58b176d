/*
 * Checks what a click on a link does: start a program, open an address, play a sound, show a
 * message, save a file, run a command word, or leave the link to the view. The fixture loads a
 * document, binds the controller and gives it a launcher and a player that write into one shared
 * log instead of acting. Most tests write a settings file, send an address through the view's
 * click hook and compare the log, the handled flag and the location line. The last test clicks
 * real links in the view, so that following a link is covered too.
 */
#include "browser/ui/link_controller.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <stdexcept>

#include "browser_test_window.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "support/view_driver.h"

namespace tevra {
namespace {

// Records what would start, open or play, in one log with the host's command words.
class TRecordingLauncher : public TLauncher {
 public:
  explicit TRecordingLauncher(QStringList& log) : log_(log) {}
  TStartResult StartDetached(const QString& program, const QStringList& arguments) override {
    // The parts are joined with a bar so that the argument boundaries can be seen: "a|b c" is two
    // arguments, not three.
    log_ << QStringLiteral("start ") + QStringList(QStringList{program} + arguments).join('|');
    return TStartResult::Started;
  }
  bool OpenUrl(const QString& address) override {
    // Logged before the answer is given, so an address that the desktop refuses still appears in
    // the log.
    log_ << QStringLiteral("open ") + address;
    return opens;
  }
  bool opens = true;  // whether the desktop has a program for it

 private:
  QStringList& log_;
};

// Notes the file instead of playing it, in the same log as the launcher, so that one comparison
// covers both.
class TRecordingPlayer : public TSoundPlayer {
 public:
  explicit TRecordingPlayer(QStringList& log) : log_(log) {}
  void Play(const QString& file) override { log_ << QStringLiteral("play ") + file; }

 private:
  QStringList& log_;
};

// A failed ASSERT leaves just this helper, not the test that called it. The file is closed on
// return, so its content is on disk for the next step.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // The text for a file that cannot be opened keeps it apart from an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Put into the location line before each click. If it is still there afterwards, the click left
// the line alone.
const char kUnchanged[] = "(location before the click)";

class LinkControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The controller's resolved paths are compared as text, so the folder must be in canonical
    // form here as well.
    d_ = QFileInfo(dir_.path()).canonicalFilePath() + QLatin1Char('/');
    WriteFile(d_ + "doc.htm",
              "<html><head><title>Links</title></head><body>"
              "<a href=\"SHOWMESSAGE?Hello from a link\">message</a> "
              "<a href=\"page.htm\">ordinary</a> "
              "<a href=\"HOME\">home word</a> "
              "<a href=\"tool.exe?x\">program</a></body></html>");
    WriteFile(d_ + "page.htm", "<html><body>Page</body></html>");
    WriteFile(d_ + "file.pdf", "%PDF");
    // Only the path is set. Each test writes the content it needs, and some click without any
    // settings file.
    host_.settings_file = d_ + "TEVRA.INI";
    host_.log = &log_;
    // Relative links are resolved against this document, so they end up below d_.
    page_.viewer->LoadFromFile(d_ + "doc.htm");
    links_.Bind();
  }

  // Clicks `url` as the view would and answers what the click did.
  bool Click(const QString& url) {
    log_.clear();
    host_.prompts.asked.clear();
    page_.w.ED_Location->setText(QString::fromLatin1(kUnchanged));
    bool handled = false;
    page_.viewer->OnHotSpotTargetClick(QString(), url, handled);
    // Questions are added after the click has finished, so in the log they stand behind the starts
    // and opens, whatever the real order was.
    for (const auto& asked : host_.prompts.asked)
      log_ << asked.kind + QLatin1Char(' ') + asked.text;
    return handled;
  }
  bool LocationUpdated() const {
    return page_.w.ED_Location->text() != QString::fromLatin1(kUnchanged);
  }

  QTemporaryDir dir_;
  QString d_;
  // Shared by the host, the launcher and the player, and declared before the two recorders that
  // keep a reference to it.
  QStringList log_;
  test::TFakeHost host_;
  test::TTestBrowserPage page_;
  TRecordingLauncher launcher_{log_};
  TRecordingPlayer player_{log_};
  // Built from the members above it, so it has to stay behind them.
  TLinkController links_{host_, page_.w, launcher_, player_};
};

TEST_F(LinkControllerTest, EachKindOfLinkDoesItsOwnThing) {
  const QString browser = "[WebBrowser]\nProgram=/opt/browser\n";
  const QString default_browser = "[WebBrowser]\nProgram=(Default App.)\n";
  struct Case {
    QString url;
    // The whole settings file for the row. An empty text means that neither a browser nor a helper
    // is set.
    QString ini;
    // False leaves the link to the view. A web link without a browser still answers true, so it
    // does nothing rather than being looked up as a file.
    bool handled;
    QStringList log;  // "%D" stands for the document's directory
    bool location_updated;
  } cases[] = {
      // Web links go to the web browser setting, and the location line stays.
      {"HTTP://Example.org/A", browser, true, {"start /opt/browser|HTTP://Example.org/A"}, false},
      {"https://example.org/", default_browser, true, {"open https://example.org/"}, false},
      {"https://example.org/", "", true, {}, false},
      {"https://example.org/", "[WebBrowser]\nProgram= \n", true, {}, false},
      {"httpdocs.htm", browser, true, {"start /opt/browser|httpdocs.htm"}, false},
      // ftp is no web link: its extension finds the helper.
      {"ftp://host/get.pdf",
       browser + "[Helpers]\npdf=/opt/viewer\n",
       true,
       {"start /opt/viewer|" + page_.viewer->ExpandLinkPath("ftp://host/get.pdf")},
       true},
      // Command words in any letter case; a blank makes it no command word.
      {"exit", "", true, {"word EXIT"}, true},
      {"Exit", "", true, {"word EXIT"}, true},
      {"TEVRA Results", "", true, {"word TEVRA RESULTS"}, true},
      {"Exit now", "", false, {}, true},
      // Helpers: a program, the desktop's default action, and a helper winning over a sound.
      {"file.pdf", "[Helpers]\nPDF=/opt/viewer\n", true, {"start /opt/viewer|%Dfile.pdf"}, true},
      {"file.pdf", "[Helpers]\npdf=(Default App.)\n", true, {"open file.pdf"}, true},
      {"file.pdf",
       "[Helpers]\npdf=(default app.)\n",
       true,
       {"start (default app.)|%Dfile.pdf"},
       true},
      {"song.wav", "[Helpers]\nwav=/opt/player\n", true, {"start /opt/player|%Dsong.wav"}, true},
      {"file.pdf", "[Helpers]\npdf= \n", false, {}, true},
      {"page.htm", "[Helpers]\nhtm=(Save to disk)\n", true, {"save page.htm"}, true},
      // An anchor is part of the extension, so ".htm#part" has no helper.
      {"page.htm#part", "[Helpers]\nhtm=(Save to disk)\n", false, {}, true},
      // Sounds play without a helper.
      {"sounds/Song.WAV", "", true, {"play %Dsounds/Song.WAV"}, true},
      // Program links with their argument.
      {"setup.exe -q", "", true, {"start %Dsetup.exe|-q"}, true},
      {"tool.exe?x", "", true, {"start %Dtool.exe|x"}, true},
      {"tool.exe", "", true, {"start %Dtool.exe"}, true},
      {"../up/tool.EXE arg with blanks",
       "",
       true,
       {"start " + QFileInfo(d_ + "..").canonicalFilePath() + "/up/tool.EXE|arg|with|blanks"},
       true},
      // The argument text is split as a shell splits it; an open quote keeps it whole.
      {"tool.exe a \"b c\" d\\ e", "", true, {"start %Dtool.exe|a|b c|d e"}, true},
      {"tool.exe \"open", "", true, {"start %Dtool.exe|\"open"}, true},
      {"tool.exe#x", "", true, {"start %Dtool.exe"}, true},  // the expansion drops the anchor
      // The message pseudo-link stays on the page.
      {"SHOWMESSAGE?Hello%20world", "", true, {"message Hello world"}, false},
      {"SHOWMESSAGE?Hello from TEVRA. Bye!", "", true, {"message Hello from TEVRA. Bye!"}, false},
      {"showmessage Hi there", "", true, {"message Hi there"}, false},
      {"SHOWMESSAGE?<b>bold</b> &amp; %3Ci%3E", "", true, {"message <b>bold</b> &amp; <i>"}, false},
      {"SHOWMESSAGE", "", true, {"message "}, false},
      // Ordinary links are left to the view.
      {"page.htm", "", false, {}, true},
      {"sub/other.html", "[Helpers]\npdf=(Save to disk)\n", false, {}, true},
  };
  for (const Case& c : cases) {
    // Rewritten before each click while the controller stays the same, so the settings must be
    // read at the time of the click.
    WriteFile(host_.settings_file, c.ini.toUtf8());
    const bool handled = Click(c.url);
    // A copy, because the row is const and the directory still has to be filled in. Only the
    // expected log is changed, so percent codes in the address reach the controller untouched.
    QStringList expected = c.log;
    expected.replaceInStrings("%D", d_);
    EXPECT_EQ(handled, c.handled) << c.url.toStdString();
    EXPECT_EQ(log_, expected) << c.url.toStdString() << "\n got: " << log_.join("; ").toStdString();
    EXPECT_EQ(LocationUpdated(), c.location_updated) << c.url.toStdString();
    if (c.location_updated) {
      // The line gets the path of the document shown, not the target of the link.
      EXPECT_EQ(page_.w.ED_Location->text(), d_ + "doc.htm");
    }
  }
  EXPECT_TRUE(host_.errors.isEmpty()) << host_.errors.join("; ").toStdString();
}

// A mail address goes to the desktop in either letter case, and a refusal adds a message after the
// attempt. The web browser and helper settings both choose the desktop here, so the three ways of
// reaching it can be compared.
TEST_F(LinkControllerTest, TheDesktopsProgramsAndWhatIsSaidWhenThereIsNone) {
  WriteFile(host_.settings_file,
            "[WebBrowser]\nProgram=(Default App.)\n[Helpers]\npdf=(Default App.)\n");
  EXPECT_TRUE(Click("mailto:bees@example.org"));
  EXPECT_EQ(log_, QStringList{"open mailto:bees@example.org"});
  launcher_.opens = false;
  EXPECT_TRUE(Click("MAILTO:bees@example.org"));
  EXPECT_EQ(log_, (QStringList{"open MAILTO:bees@example.org",
                               "message No program is set up to open MAILTO:bees@example.org"}));
  EXPECT_TRUE(Click("http://example.org/"));
  EXPECT_EQ(log_.last(), "message No program is set up to open http://example.org/");
  EXPECT_TRUE(Click("guide.pdf"));
  // For a file the message names the full path, starting with a slash, although the desktop was
  // handed the link as written, as the "open file.pdf" row above shows.
  EXPECT_TRUE(log_.last().startsWith("message No program is set up to open /"))
      << log_.join("\n").toStdString();
  EXPECT_TRUE(log_.last().endsWith("guide.pdf"));
  launcher_.opens = true;
}

TEST_F(LinkControllerTest, MessagesAreInformationWithOk) {
  Click("SHOWMESSAGE?Hi");
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  // The log holds just the kind and text of a question, so its type and buttons are checked on the
  // recorded request.
  EXPECT_EQ(host_.prompts.asked[0].type, TMsgType::Information);
  EXPECT_EQ(host_.prompts.asked[0].buttons, TMsgButtons::Ok);
}

TEST_F(LinkControllerTest, BadAddressesNeverCrash) {
  WriteFile(host_.settings_file, "[Helpers]\nhtm=/opt/viewer\n");
  // Empty and blank addresses, very long ones, broken percent codes, lone separators and bytes
  // that are not valid UTF-8, some of them ending like programs so that they get as far as the
  // splitting of arguments.
  const QString bad[] = {
      "",
      "   ",
      QString(10000, 'a'),
      QString(10000, '?'),
      QString(10000, ' ') + ".exe",
      "a." + QString(10000, 'b'),
      "###",
      "%%%",
      "%zz.exe?%",
      "\"'\"",
      "../../../../../../../../../etc/x.exe ..",
      QString::fromUtf8("\xff\xfe\xc3(.exe?\xe2\x82"),
      QString::fromUtf8("SHOWMESSAGE?%ff%fe%c3"),
      "?#%\"'",
  };
  for (const QString& url : bad) {
    // The answer and the log are left open on purpose of the check: what counts is that the click
    // returns and no error reaches the host.
    Click(url);
    // Cut to 40 characters, since some addresses are 10000 long.
    EXPECT_TRUE(host_.errors.isEmpty()) << url.left(40).toStdString();
  }
}

TEST_F(LinkControllerTest, SaveToDiskCopiesTheLinkedFileKeepingItsDate) {
  WriteFile(host_.settings_file, "[Helpers]\npdf=(Save to disk)\n");
  QFile::setPermissions(d_ + "file.pdf", QFile::ReadOwner | QFile::WriteOwner);
  QFile source(d_ + "file.pdf");
  // The file has to be open for its time to be set.
  ASSERT_TRUE(source.open(QIODevice::ReadWrite));
  // Three days back, so that a copy stamped with the present time could not pass.
  const QDateTime old_date = QDateTime::currentDateTime().addDays(-3);
  source.setFileTime(old_date, QFileDevice::FileModificationTime);
  source.close();

  const QString target = d_ + "saved.pdf";
  // One answer for two clicks: the second file dialog finds none left and counts as cancelled.
  host_.prompts.answers = {target};
  EXPECT_TRUE(Click("file.pdf"));
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  const TFileDialogRequest& request = host_.prompts.asked[0].file;
  EXPECT_EQ(request.file_name, "file.pdf");
  EXPECT_EQ(request.filter, "All Files|*.*");
  EXPECT_EQ(request.start_dir, "./");
  EXPECT_EQ(ReadFile(target), "%PDF");
  // Compared in whole seconds, because file systems differ in how finely they store times.
  EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), old_date.toSecsSinceEpoch());
  EXPECT_TRUE(LocationUpdated());

  // Cancelling the dialog writes nothing and goes on to the location line.
  EXPECT_TRUE(Click("file.pdf"));
  EXPECT_TRUE(LocationUpdated());
}

TEST_F(LinkControllerTest, OverwriteIsAskedAndNoKeepsTheFile) {
  WriteFile(host_.settings_file, "[Helpers]\npdf=(Save to disk)\n");
  const QString target = d_ + "saved.pdf";
  WriteFile(target, "old");

  // Answers are used in the order of the questions: first the target from the file dialog, then
  // the reply about overwriting.
  host_.prompts.answers = {target, TMsgResult::No};
  EXPECT_TRUE(Click("file.pdf"));
  ASSERT_EQ(host_.prompts.asked.size(), 2u);
  EXPECT_EQ(host_.prompts.asked[1].text, "File already exists, overwrite?");
  EXPECT_EQ(host_.prompts.asked[1].type, TMsgType::Warning);
  EXPECT_EQ(host_.prompts.asked[1].buttons, TMsgButtons::YesNo);
  EXPECT_EQ(ReadFile(target), "old");
  // Answering No ends the click before the location line is set, unlike cancelling the file
  // dialog, which goes on to it.
  EXPECT_FALSE(LocationUpdated());

  host_.prompts.answers = {target, TMsgResult::Yes};
  EXPECT_TRUE(Click("file.pdf"));
  EXPECT_EQ(ReadFile(target), "%PDF");
  EXPECT_TRUE(LocationUpdated());
}

TEST_F(LinkControllerTest, SavingTheLinkedFileOntoItselfIsRefusedAndKeepsIt) {
  WriteFile(host_.settings_file, "[Helpers]\npdf=(Save to disk)\n");
  QFile::link(d_ + "file.pdf", d_ + "alias.pdf");
  // Three ways to name the same file: its own path, one with a dot folder in it, and a link.
  // Comparing the path texts would catch just the first, and copying over the others could destroy
  // the source.
  for (const QString& target : {d_ + "file.pdf", d_ + "./file.pdf", d_ + "alias.pdf"}) {
    // Click does not clear the host's errors, so each pass starts its own count.
    host_.errors.clear();
    // The Yes is there in case the overwrite question comes. It must stay unused, which the count
    // of one question below confirms.
    host_.prompts.answers = {target, TMsgResult::Yes};
    EXPECT_TRUE(Click("file.pdf"));  // the failed click still keeps the view on its page
    ASSERT_EQ(host_.errors.size(), 1) << target.toStdString();
    EXPECT_TRUE(host_.errors[0].startsWith("Cannot copy a file onto itself"))
        << target.toStdString();
    EXPECT_EQ(host_.prompts.asked.size(), 1u) << "refused before the overwrite question";
    EXPECT_EQ(ReadFile(d_ + "file.pdf"), "%PDF");
  }
}

TEST_F(LinkControllerTest, SavingAMissingFileReportsTheCopyError) {
  WriteFile(host_.settings_file, "[Helpers]\nzip=(Save to disk)\n");
  host_.prompts.answers = {d_ + "copy.zip"};
  EXPECT_TRUE(Click("missing.zip"));
  EXPECT_EQ(host_.errors.size(), 1);
  // The failed copy must not leave an empty target behind.
  EXPECT_FALSE(QFileInfo::exists(d_ + "copy.zip"));
}

TEST_F(LinkControllerTest, ProgramsThatCannotStartGiveTheirMessage) {
  // A launcher that really starts programs replaces the recording one, so from here on the log
  // holds messages alone.
  TSystemLauncher system;
  links_.SetLauncher(system);
  // The file exists but cannot be run, unlike missing.exe, which is not there at all.
  WriteFile(d_ + "plain.exe", "not a program");
  // A browser or helper that is not found is named in the message, while one that exists but
  // cannot be run, here the PDF file itself, gives the system error text. Program links fail
  // silently in both situations.
  struct Case {
    QString ini;
    QString url;
    QStringList messages;
  } cases[] = {
      {"[WebBrowser]\nProgram=/nonexistent/browser\n",
       "http://example.org/",
       {"message /nonexistent/browser not found"}},
      {"[Helpers]\npdf=tevra-no-such-viewer\n",
       "file.pdf",
       {"message tevra-no-such-viewer not found"}},
      {"[Helpers]\npdf=" + d_ + "file.pdf\n", "file.pdf", {"message Cannot execute, system error"}},
      // A program link that cannot start says nothing.
      {"", "plain.exe?x", {}},
      {"", "missing.exe", {}},
  };
  for (const Case& c : cases) {
    WriteFile(host_.settings_file, c.ini.toUtf8());
    EXPECT_TRUE(Click(c.url));
    EXPECT_EQ(log_, c.messages) << c.url.toStdString();
    // These failures are of type Error, whereas a SHOWMESSAGE link gives Information.
    for (const auto& asked : host_.prompts.asked) EXPECT_EQ(asked.type, TMsgType::Error);
  }
}

TEST_F(LinkControllerTest, CoveredLinkShowsInStatusLineAndCanBeCopied) {
  page_.viewer->OnHotSpotTargetCovered(QString(), "sub/page.htm#part");
  // The link is set behind eight blanks in the status line, while the hidden edit field gets it
  // bare for copying.
  EXPECT_EQ(host_.status_text, "        sub/page.htm#part");
  EXPECT_EQ(page_.w.EDIT_Clipboard->text(), "sub/page.htm#part");
  EXPECT_TRUE(page_.w.POP_CopyLink->isVisible());

  // Emptied first, so that text left by something else cannot satisfy the check.
  QApplication::clipboard()->clear();
  page_.w.POP_CopyLink->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "sub/page.htm#part");

  // An empty target means that the pointer has left the link: the blanks stay in the status line
  // and the copy command disappears.
  page_.viewer->OnHotSpotTargetCovered(QString(), QString());
  EXPECT_EQ(host_.status_text, "        ");
  EXPECT_EQ(page_.w.EDIT_Clipboard->text(), "");
  EXPECT_FALSE(page_.w.POP_CopyLink->isVisible());

  // A link of nothing but blanks offers nothing to copy either.
  page_.viewer->OnHotSpotTargetCovered(QString(), " ");
  EXPECT_FALSE(page_.w.POP_CopyLink->isVisible());
}

TEST_F(LinkControllerTest, OpenElsewhereHandsTheLinkOrTheDocumentToTheDesktop) {
  QAction pop_system, pop_folder;
  page_.w.POP_OpenSystem = &pop_system;
  page_.w.POP_OpenFolder = &pop_folder;
  // The fixture's controller was bound before these two actions were put into the page, so a
  // second one is built and bound. As the last local of the group it is destroyed before the
  // actions.
  TLinkController links{host_, page_.w, launcher_, player_};
  links.Bind();
  const QString doc = QUrl::fromLocalFile(d_ + "doc.htm").toString();
  const QString page = QUrl::fromLocalFile(d_ + "page.htm").toString();
  // The final slash is cut off, because the folder is expected without it.
  const QString folder = QUrl::fromLocalFile(d_.chopped(1)).toString();
  // With no link under the pointer the document itself is opened. A link to a local file becomes a
  // file address without its anchor, while web and mail addresses go out as written. The folder is
  // the document's own in every row.
  struct Case {
    QString covered;  // the link under the pointer; empty: none
    QStringList system, folder;
  } cases[] = {
      {QString(), {"open " + doc}, {"open " + folder}},
      {"page.htm#part", {"open " + page}, {"open " + folder}},
      {"http://example.org/a b", {"open http://example.org/a b"}, {"open " + folder}},
      {"mailto:someone@example.org", {"open mailto:someone@example.org"}, {"open " + folder}},
  };
  for (const Case& c : cases) {
    page_.viewer->OnHotSpotTargetCovered(QString(), c.covered);
    log_.clear();
    pop_system.trigger();
    EXPECT_EQ(log_, c.system) << c.covered.toStdString();
    log_.clear();
    pop_folder.trigger();
    EXPECT_EQ(log_, c.folder) << c.covered.toStdString();
  }
  // A link to a file that is not there, and a shown document without a desktop handler.
  page_.viewer->OnHotSpotTargetCovered(QString(), "missing.htm");
  // Cleared so that the single error expected below can come from nothing but the missing file.
  host_.errors.clear();
  pop_system.trigger();
  ASSERT_EQ(host_.errors.size(), 1);
  EXPECT_EQ(host_.errors[0], "Can't locate file: " + d_ + "missing.htm");
}

TEST_F(LinkControllerTest, ClicksInTheViewAreHandledOrFollowed) {
  WriteFile(host_.settings_file, "");
  // The click goes through the view itself, so the handled flag now decides whether the view moves
  // to another document.
  ASSERT_TRUE(test::ClickLink(&page_.root, "message"));
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.prompts.asked[0].text, "Hello from a link");
  EXPECT_EQ(page_.viewer->CurrentFile(), d_ + "doc.htm");

  ASSERT_TRUE(test::ClickLink(&page_.root, "program"));
  // The message before it is kept among the host's questions and not in the log, since only the
  // Click helper copies questions there. The log therefore holds this start alone.
  EXPECT_EQ(log_, QStringList{"start " + d_ + "tool.exe|x"});
  EXPECT_EQ(page_.viewer->CurrentFile(), d_ + "doc.htm");

  // A command word whose command fails shows the error and is not followed as a file.
  host_.on_command_word = [](const QString&) {
    throw std::runtime_error("No home page defined yet.");
  };
  ASSERT_TRUE(test::ClickLink(&page_.root, "home word"));
  EXPECT_EQ(host_.errors, QStringList{"No home page defined yet."});
  // The failed command still counts as handled. Otherwise the view would try to load a file called
  // HOME.
  EXPECT_EQ(page_.viewer->CurrentFile(), d_ + "doc.htm");

  // No rule applies to this link, so it is the one click here that changes the document.
  ASSERT_TRUE(test::ClickLink(&page_.root, "ordinary"));
  EXPECT_EQ(page_.viewer->CurrentFile(), d_ + "page.htm");
}

}  // namespace
}  // namespace tevra
