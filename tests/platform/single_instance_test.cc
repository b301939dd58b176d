// The hand-off between two real starts of the program, and the argument it carries.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <string>

namespace tevra {
namespace {

TEST(HandoffArgumentTest, ExistingRelativePathsBecomeAbsolute) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile(dir.filePath("page.htm")).open(QIODevice::WriteOnly);
  QDir(dir.path()).mkdir("sub");
  const QString cwd = dir.path();
  EXPECT_EQ(HandoffArgument("page.htm", cwd), dir.filePath("page.htm"));
  EXPECT_EQ(HandoffArgument("./sub/../page.htm", cwd), dir.filePath("page.htm"));
  EXPECT_EQ(HandoffArgument("sub", cwd), dir.filePath("sub"));
  EXPECT_EQ(HandoffArgument("missing.htm", cwd), "missing.htm");
  EXPECT_EQ(HandoffArgument("page.htm#top", cwd), "page.htm#top");
  EXPECT_EQ(HandoffArgument("TEVRA", cwd), "TEVRA");
  EXPECT_EQ(HandoffArgument("/elsewhere/x.htm", cwd), "/elsewhere/x.htm");
  EXPECT_EQ(HandoffArgument("", cwd), "");
}

class TwoStartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // A copy of the program of its own, so that its directory holds no settings.
    program_ = dir_.filePath("tevra");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEVRA_BINARY_DIR "/bundle/tevra"), program_));
    QFile::setPermissions(program_, QFile::permissions(program_) | QFileDevice::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("TEVRA_INSTANCE_NAME", dir_.filePath("instance"));
    env_.insert("TEVRA_TRACE", dir_.filePath("trace"));
  }
  void TearDown() override {
    if (first_.state() != QProcess::NotRunning) {
      first_.kill();
      first_.waitForFinished(5000);
    }
  }

  void StartFirst() {
    first_.setProcessEnvironment(env_);
    first_.setWorkingDirectory(dir_.path());
    first_.start(program_, {});
    ASSERT_TRUE(first_.waitForStarted(10000));
    // Listening once the socket is there and answers.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      TSingleInstance probe(dir_.filePath("instance"));
      if (QFile::exists(dir_.filePath("instance")) && probe.SendToRunning(std::nullopt, 500))
        return;
      QThread::msleep(50);
    }
    FAIL() << "the first start never listened";
  }
  // Runs a second start to its end; returns its exit code. What it wrote to its error output (a
  // sanitizer's report, say) is kept in `second_errors_`.
  int RunSecond(const QStringList& args) {
    QProcess second;
    second.setProcessEnvironment(env_);
    second.setWorkingDirectory(dir_.path());
    second.start(program_, args);
    EXPECT_TRUE(second.waitForFinished(20000));
    second_errors_ = second.readAllStandardError().toStdString();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
  }
  // Trace lines once `done` accepts them (or after ten seconds). Readiness probes may add
  // "raise" lines at any time before the test's own starts, so tests look for their lines
  // rather than counting.
  template <typename Done>
  QStringList TraceLinesWhen(Done done) const {
    QElapsedTimer clock;
    clock.start();
    QStringList lines;
    while (clock.elapsed() < 10000) {
      QFile f(dir_.filePath("trace"));
      if (f.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
      if (done(lines)) break;
      QThread::msleep(50);
    }
    return lines;
  }

  QTemporaryDir dir_;
  QString program_;
  QProcessEnvironment env_;
  QProcess first_;
  std::string second_errors_;
};

TEST_F(TwoStartsTest, SecondStartHandsItsArgumentOverAndEnds) {
  QFile page(dir_.filePath("handed.htm"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<title>Handed</title><p>handed over</p>");
  page.close();
  // A socket file left behind by a crashed start does not stop the next one.
  QFile(dir_.filePath("instance")).open(QIODevice::WriteOnly);

  StartFirst();

  EXPECT_EQ(RunSecond({"handed.htm"}), 0) << second_errors_;
  const auto handoff_at = [](const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i)
      if (lines[i].startsWith("handoff")) return i;
    return -1;
  };
  QStringList lines = TraceLinesWhen([&](const QStringList& l) { return handoff_at(l) >= 0; });
  const int at = handoff_at(lines);
  ASSERT_GE(at, 0);
  const QString path = dir_.filePath("handed.htm");
  EXPECT_EQ(lines[at], QStringLiteral("handoff %1 shown %1").arg(path));

  EXPECT_EQ(RunSecond({}), 0) << second_errors_;
  lines = TraceLinesWhen([&](const QStringList& l) { return l.size() > at + 1; });
  ASSERT_GT(lines.size(), at + 1);
  EXPECT_EQ(lines.last(), "raise");
  EXPECT_EQ(lines.filter("handoff").size(), 1);
  EXPECT_EQ(first_.state(), QProcess::Running);
}

TEST_F(TwoStartsTest, OptionsAreAnsweredByTheSecondStartAndASearchIsHandedOver) {
  StartFirst();
  QProcess help;
  help.setProcessEnvironment(env_);
  help.start(program_, {"--help"});
  ASSERT_TRUE(help.waitForFinished(20000));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: tevra"));
  EXPECT_EQ(RunSecond({"--version"}), 0) << second_errors_;
  EXPECT_EQ(RunSecond({"--no-such-option"}), 2);
  EXPECT_EQ(RunSecond({"--dir", "/tmp"}), 2);  // a search option without a search

  EXPECT_EQ(RunSecond({"--search", "handed words", "--all"}), 0) << second_errors_;
  const QStringList lines =
      TraceLinesWhen([](const QStringList& l) { return !l.filter("search ").isEmpty(); });
  EXPECT_EQ(lines.filter("search ").value(0), "search handed words");
  EXPECT_TRUE(lines.filter("handoff").isEmpty());  // nothing was taken for a location
  EXPECT_EQ(first_.state(), QProcess::Running);
}

}  // namespace
}  // namespace tevra
