/*
 * Builds and tears down the main window around one temporary folder per test. Make creates the
 * window with the scripted prompts and a runner that answers modal dialogs, and Shown also brings
 * it to the front. The window refers to members of the fixture, so it has to go before they do.
 */
#include "support/window_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tevra::test {

void TWindowTest::SetUp() {
  ASSERT_TRUE(dir_.isValid());
  exe_dir_ = QFileInfo(dir_.path()).canonicalFilePath() + QLatin1Char('/');
  start_dir_ = QDir::currentPath();
}

void TWindowTest::TearDown() {
  window_.reset();
  // The working folder is process-wide, and it must not be left inside the temporary folder, which
  // is deleted with the fixture.
  QDir::setCurrent(start_dir_);
}

QString TWindowTest::Write(const QString& name, const QByteArray& bytes) {
  const QString path = QFileInfo(name).isAbsolute() ? name : Path(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  return path;
}

QByteArray TWindowTest::Read(const QString& name) const {
  QFile file(QFileInfo(name).isAbsolute() ? name : Path(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TRecordingWindow& TWindowTest::Make(const QStringList& args) {
  return Make(ResolveAppDirs(exe_dir_.toStdString()), args);
}

TRecordingWindow& TWindowTest::Make(const TAppDirs& dirs, const QStringList& args) {
  // Destroys the old window before the new one is built; the assignment alone would have both
  // alive for a while.
  window_.reset();
  window_ = std::make_unique<TRecordingWindow>(dirs, prompts_, args);
  window_->SetModalRunner([this](QDialog& dialog) {
    modal_seen_.push_back(dialog.objectName());
    // `on_modal_` is read when a dialog runs, so a test may set or change it after Make.
    return on_modal_ ? on_modal_(dialog) : 0;
  });
  return *window_;
}

TRecordingWindow& TWindowTest::Shown(const QStringList& args) {
  TRecordingWindow& w = window_ ? *window_ : Make(args);
  w.show();
  w.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return w;
}

std::vector<QString> TWindowTest::Messages() const {
  std::vector<QString> out;
  for (const auto& asked : prompts_.asked) out.push_back(asked.text);
  return out;
}

}  // namespace tevra::test
