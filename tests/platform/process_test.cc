/*
 * Checks how programs are started, which messages a failed start gives, and how an address becomes
 * a URL for the desktop. Some tests start a real shell script that notes its arguments in a marker
 * file, then wait for that file, since the start is detached. Others use a launcher that only
 * records, so the program and arguments can be read right after the call. Messages are collected
 * in the fixture instead of being shown. Each fixture test has its own temporary directory, so one
 * test's marker cannot be taken for another's.
 */
#include "platform/process.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prompts.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;

// Records message boxes; no chooser is ever answered.
class TMessageLog : public TPrompts {
 public:
  // Kept in order across calls, so a test that expects exactly one message per start clears it in
  // between.
  std::vector<std::pair<TMsgType, QString>> messages;
  TMsgResult Message(QWidget*, TMsgType type, const QString& text, TMsgButtons) override {
    messages.emplace_back(type, text);
    return TMsgResult::Ok;
  }
  std::optional<QString> OpenFile(QWidget*, const TFileDialogRequest&) override { return {}; }
  std::optional<QString> SaveFile(QWidget*, const TFileDialogRequest&) override { return {}; }
  std::optional<QString> ChooseDirectory(QWidget*, const QString&, const QString&) override {
    return {};
  }
  std::optional<TFontAnswer> ChooseFont(QWidget*, const TFontRequest&) override { return {}; }
  std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return {}; }
  std::optional<TPrintAnswer> Print(QWidget*, QPrinter&, const TPrintRequest&) override {
    return {};
  }
  bool PrinterSetup(QWidget*, QPrinter&) override { return false; }
};

class TRecordingLauncher : public TLauncher {
 public:
  // What each start reports; set it to NotFound to take the failure path without a missing
  // program.
  TStartResult answer = TStartResult::Started;
  // Holds the last start only; the next one overwrites it, together with the arguments.
  QString program;
  QStringList arguments;
  TStartResult StartDetached(const QString& p, const QStringList& a) override {
    program = p;
    arguments = a;
    return answer;
  }
  bool OpenUrl(const QString&) override { return true; }
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_process_XXXXXX").string();
    // mkdtemp fills in the X's in place, so `dir_` may be set from the pattern only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    marker_ = dir_ / "marker";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A script that writes its argument count and each argument in brackets to the marker file.
  std::string Script(const std::string& name, bool executable = true) {
    const fs::path path = dir_ / name;
    // The output goes to a .tmp file that is then renamed, so the marker never exists half written
    // and Marker can read it as soon as it appears. Arguments a and "b c" give "2\n[a]\n[b c]\n".
    // The stream is a temporary, closed at the end of the statement; Linux refuses to execute a
    // file still open for writing.
    std::ofstream(path) << "#!/bin/sh\n"
                        << "out='" << marker_.string() << "'\n"
                        << "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                        << " > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path.string();
  }

  // What the started script wrote, once it has written it.
  std::string Marker() {
    // After twenty seconds the read goes ahead anyway and gives an empty string, so a script that
    // never ran fails the comparison instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(marker_) && std::chrono::steady_clock::now() < deadline) QThread::msleep(20);
    std::ifstream in(marker_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  fs::path marker_;
  TSystemLauncher launcher_;
  TMessageLog prompts_;
};

TEST_F(ProcessTest, ParametersReachTheProgramAsOneArgumentUntouched) {
  const std::string script = Script("helper");
  // Holds blanks, quotes, a wildcard and command substitutions; a shell on the way would split or
  // expand them and create the file pwned.
  const QString parameters = QStringLiteral("/docs/a b.pdf; touch pwned $(id) `id` 'q\" *");
  RunProgram(launcher_, prompts_, nullptr, QString::fromStdString(script), parameters);
  EXPECT_EQ(Marker(), "1\n[" + parameters.toStdString() + "]\n");
  EXPECT_TRUE(prompts_.messages.empty());
  // Looks both beside the script and in the current directory, the two likely places for a stray
  // file.
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ProcessTest, EmptyParametersGiveNoArgument) {
  RunProgram(launcher_, prompts_, nullptr, QString::fromStdString(Script("helper")), QString());
  // An empty argument would be noted as "1\n[]\n" instead.
  EXPECT_EQ(Marker(), "0\n");
}

TEST_F(ProcessTest, ProgramLinkStartsWithTheWordsOfItsArgument) {
  const QString tool = QString::fromStdString(Script("tool.exe"));
  StartProgramLink(launcher_, tool, QStringLiteral("x 'y z' $(touch pwned)"));
  // Quotes group words, so 'y z' is one argument without its quotes. Nothing is expanded: $(touch
  // pwned) is simply cut at its blank into two words, which makes four in all.
  EXPECT_EQ(Marker(), "4\n[x]\n[y z]\n[$(touch]\n[pwned)]\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ProcessTest, FailuresGiveTheirMessages) {
  const std::string not_executable = Script("plain", false);
  struct Case {
    QString program;
    QString message;
  } cases[] = {
      {QString::fromStdString((dir_ / "missing").string()),
       QString::fromStdString((dir_ / "missing").string()) + " not found"},
      {QStringLiteral("tevra-no-such-program"), QStringLiteral("tevra-no-such-program not found")},
      {QString(), QStringLiteral(" not found")},
      {QString::fromStdString(not_executable), QStringLiteral("Cannot execute, system error")},
      {QString::fromStdString(dir_.string()), QStringLiteral("Cannot execute, system error")},
  };
  // A missing path, an unknown bare name and an empty name are "not found". A file without the
  // execute bit and a directory do exist, so they give the system error.
  for (const Case& c : cases) {
    prompts_.messages.clear();
    RunProgram(launcher_, prompts_, nullptr, c.program, QStringLiteral("x"));
    ASSERT_EQ(prompts_.messages.size(), 1u) << c.program.toStdString();
    EXPECT_EQ(prompts_.messages[0].first, TMsgType::Error);
    EXPECT_EQ(prompts_.messages[0].second, c.message);
  }
  // A program link that cannot start says nothing, and does not run a non-executable file.
  StartProgramLink(launcher_, QString::fromStdString(not_executable), QStringLiteral("x"));
  // Gives a script started by mistake time to write its marker before the check. The check covers
  // the loop above as well, which tried the same file.
  QThread::msleep(100);
  EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(ProcessTest, NotepadIsTheDesktopTextViewer) {
  TRecordingLauncher recorder;
  // The bare name is matched in either case, with or without .exe, and replaced by xdg-open.
  RunProgram(recorder, prompts_, nullptr, QStringLiteral("NOTEPAD"), QStringLiteral("TMPFILE.TXT"));
  EXPECT_EQ(recorder.program, "xdg-open");
  EXPECT_EQ(recorder.arguments, QStringList{"TMPFILE.TXT"});
  recorder.answer = TStartResult::NotFound;
  RunProgram(recorder, prompts_, nullptr, QStringLiteral("notepad.exe"), QStringLiteral("x"));
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].second,
            "notepad.exe not found: the text viewer \"xdg-open\" is not installed. Install it "
            "(it comes with the desktop's xdg-utils) to open the text.");
  // With a directory in front it is an ordinary program and is not replaced. The recorder still
  // answers NotFound here; only the program it was asked for matters.
  RunProgram(recorder, prompts_, nullptr, QStringLiteral("/usr/bin/notepad"), QString());
  EXPECT_EQ(recorder.program, "/usr/bin/notepad");
}

TEST_F(ProcessTest, CommandLineIsHeldIn255Bytes) {
  TRecordingLauncher recorder;
  RunProgram(recorder, prompts_, nullptr, QStringLiteral("prog"), QString(300, QLatin1Char('p')));
  EXPECT_EQ(recorder.program, "prog");
  // "prog" and the blank after it take 5 of the 255 bytes, so 250 of the 300 letters remain.
  EXPECT_EQ(recorder.arguments, QStringList{QString(250, QLatin1Char('p'))});
  // The cut never splits a character: 126 two-byte characters after "prog " fill 252 + 5 bytes.
  RunProgram(recorder, prompts_, nullptr, QStringLiteral("prog"), QString(200, QChar(0xe9)));
  ASSERT_EQ(recorder.arguments.size(), 1);
  // 125 characters of two bytes make 250, and with the 5 before them exactly 255.
  EXPECT_EQ(recorder.arguments[0], QString(125, QChar(0xe9)));
}

TEST(DesktopUrlTest, SchemesStayUrlsAndNamesAreFilesOfTheCurrentDirectory) {
  const QString cwd = QDir::currentPath();
  struct Case {
    QString address;
    QString url;
  } cases[] = {
      {"https://example.org/a b", "https://example.org/a%20b"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"doc.pdf", QUrl::fromLocalFile(cwd + "/doc.pdf").toString(QUrl::FullyEncoded)},
      {"sub\\doc.pdf", QUrl::fromLocalFile(cwd + "/sub/doc.pdf").toString(QUrl::FullyEncoded)},
      {"C:doc.pdf", QUrl::fromLocalFile(cwd + "/C:doc.pdf").toString(QUrl::FullyEncoded)},
      {"/abs/doc.pdf", "file:///abs/doc.pdf"},
  };
  // Names are resolved against the current directory, with backslashes turned into slashes. A
  // single letter before a colon is not a scheme, so C:doc.pdf is a file name. Both sides are
  // compared fully encoded, where a blank is %20.
  for (const Case& c : cases)
    EXPECT_EQ(DesktopUrlFor(c.address).toString(QUrl::FullyEncoded).toStdString(),
              c.url.toStdString());
}

}  // namespace
}  // namespace tevra
