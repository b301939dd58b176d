// The fixture of the tests that run the main window: a fresh program folder for the settings
// and access files, scripted prompts, and the window on that folder with its modal step
// answered by the test. The window is a TRecordingWindow, which behaves as the real one until a
// test attaches a list to it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app_dirs.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"

namespace tevra::test {

class TWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Closes the window and goes back to the working folder of the test's start.
  void TearDown() override;

  // The program's folder as the toolkit-free code takes it.
  std::string ExeDir() const { return exe_dir_.toStdString(); }
  // `name` in the program's folder.
  QString Path(const QString& name) const { return exe_dir_ + name; }
  // Writes `bytes` to `name` in the program's folder, making the folders on the way; answers
  // the file's path.
  QString Write(const QString& name, const QByteArray& bytes);
  // What `name` (in the program's folder, or absolute) holds; "<missing>" when it cannot be read.
  QByteArray Read(const QString& name) const;
  void Settings(const QByteArray& text) { Write(QStringLiteral("TEVRA.INI"), text); }
  void Access(const QByteArray& text) { Write(QStringLiteral("QXACCESS.INI"), text); }
  QByteArray SettingsText() const { return Read(QStringLiteral("TEVRA.INI")); }

  // A new window on the program's folder (or on `dirs`). Each dialog it runs modally is named
  // in `modal_seen_` and answered by `on_modal_` (0, which closes it, while that is unset).
  TRecordingWindow& Make(const QStringList& args = {});
  TRecordingWindow& Make(const TAppDirs& dirs, const QStringList& args = {});
  // The window (made with `args` when there is none yet) shown, active and through its first
  // activation.
  TRecordingWindow& Shown(const QStringList& args = {});

  // The texts of the prompts asked so far, in order.
  std::vector<QString> Messages() const;

  QTemporaryDir dir_;
  QString exe_dir_;  // canonical, with a trailing "/"
  TScriptedPrompts prompts_;
  std::function<int(QDialog&)> on_modal_;
  std::vector<QString> modal_seen_;
  std::unique_ptr<TRecordingWindow> window_;

 private:
  QString start_dir_;
};

}  // namespace tevra::test
