// Closing the window ends a running search at once: the process ends, the results page is not
// shown, and the results file is either the old one or a whole new page, never a part.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.left(path.lastIndexOf('/')));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(ClosingProcessTest, ClosingTheWindowEndsTheSearchAndKeepsTheResultsFileWhole) {
  QTemporaryDir dir;
  const QString exe = dir.path() + "/exe/";
  const QString tree = dir.path() + "/docs/";
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    WriteFile(tree + QString("d%1/p%2.htm").arg(i / 100).arg(i),
              "<TITLE>Page</TITLE>a kestrel over the page " + QByteArray::number(i));
  }
  const QString results = exe + "QXRESULT.HTM";
  const QByteArray old_page = "<TITLE>the page of an earlier search</TITLE>\r\n";
  for (const char* mode : {"scan", "page"}) {
    SCOPED_TRACE(mode);
    WriteFile(exe + "TEVRA.INI", "[Windows]\nAutoSave=0\n[TEVRA]\nFileType=*.htm\n");
    WriteFile(results, old_page);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TEVRA_INSTANCE_NAME", dir.path() + "/instance");
    process.setProcessEnvironment(env);
    process.start(TEVRA_BINARY_DIR "/tests/app/close_during_search",
                  {exe, tree, "kestrel", QString::fromLatin1(mode)});
    ASSERT_TRUE(process.waitForFinished(30000)) << "the process goes on after its window closed";
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(process.readAllStandardError());
    EXPECT_THAT(out.toStdString(), HasSubstr("closing\n"));
    // The page of a search ended by closing is not loaded into the closing window.
    EXPECT_THAT(out.toStdString(), Not(HasSubstr("QXRESULT.HTM")));
    const QByteArray page = ReadAll(results);
    if (page != old_page) {
      EXPECT_EQ(std::string(mode), "page") << "a search closed during its scan writes nothing";
      EXPECT_TRUE(page.startsWith("<TITLE>Search Results for kestrel</TITLE>"));
      EXPECT_THAT(page.toStdString(),
                  HasSubstr("<H1>" + std::to_string(kFiles) + " documents found</H1>"));
      EXPECT_TRUE(page.endsWith("<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>\r\n"));
    }
    // No temporary file or set-aside old page is left beside it.
    const QStringList left = QDir(exe).entryList({"QXRESULT.HTM*"}, QDir::Files);
    EXPECT_EQ(left, QStringList{"QXRESULT.HTM"});
  }
}

}  // namespace
