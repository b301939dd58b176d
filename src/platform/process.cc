#include "platform/process.h"

#include "core/command_line.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <string>

#include "core/routines.h"
#include "platform/prompts.h"

namespace tevra {

namespace {

// A command line is held in this many bytes.
constexpr size_t kMaxCommandLine = 255;

}  // namespace

TStartResult TSystemLauncher::StartDetached(const QString& program, const QStringList& arguments) {
  QString executable;
  if (program.contains(QLatin1Char('/'))) {
    const QFileInfo info(program);
    if (!info.exists()) return TStartResult::NotFound;
    if (!info.isFile() || !info.isExecutable()) return TStartResult::CannotExecute;
    executable = info.absoluteFilePath();
  } else {
    if (program.isEmpty()) return TStartResult::NotFound;
    executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) return TStartResult::NotFound;
  }
  return QProcess::startDetached(executable, arguments) ? TStartResult::Started
                                                        : TStartResult::CannotExecute;
}

bool TSystemLauncher::OpenUrl(const QString& address) {
  return QDesktopServices::openUrl(DesktopUrlFor(address));
}

QUrl DesktopUrlFor(const QString& address) {
  // Two letters at least, so that a Windows drive ("C:") never reads as a scheme.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  if (scheme.match(address).hasMatch()) return QUrl(address, QUrl::TolerantMode);
  QString file = address;
  file.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QUrl::fromLocalFile(QDir::current().absoluteFilePath(file));
}

QString NativeProgram(const QString& program) {
  if (program.compare(QLatin1String("NOTEPAD"), Qt::CaseInsensitive) == 0 ||
      program.compare(QLatin1String("NOTEPAD.EXE"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("xdg-open");
  return program;
}

void RunProgram(TLauncher& launcher, TPrompts& prompts, QWidget* parent, const QString& program,
                const QString& parameters) {
  const std::string program_text = program.toStdString();
  const std::string line = CutUtf8(program_text + " " + parameters.toStdString(), kMaxCommandLine);
  // What is left of each part after the cut of the whole line.
  const std::string kept_program = line.substr(0, std::min(line.size(), program_text.size()));
  const std::string kept_parameters =
      line.size() > program_text.size() + 1 ? line.substr(program_text.size() + 1) : "";
  QStringList arguments;
  if (!kept_parameters.empty()) arguments << QString::fromStdString(kept_parameters);
  switch (launcher.StartDetached(NativeProgram(QString::fromStdString(kept_program)), arguments)) {
    case TStartResult::Started:
      break;
    case TStartResult::NotFound: {
      QString text = program + QStringLiteral(" not found");
      // "NOTEPAD" is the desktop's text viewer here: say which program that was.
      const QString native = NativeProgram(program);
      if (native != program)
        text += QCoreApplication::translate(
                    "tevra::TSystemLauncher",
                    ": the text viewer \"%1\" is not installed. Install it (it comes "
                    "with the desktop's xdg-utils) to open the text.")
                    .arg(native);
      prompts.Message(parent, TMsgType::Error, text, TMsgButtons::Ok);
      break;
    }
    case TStartResult::CannotExecute:
      prompts.Message(parent, TMsgType::Error, QStringLiteral("Cannot execute, system error"),
                      TMsgButtons::Ok);
      break;
  }
}

void StartProgramLink(TLauncher& launcher, const QString& program, const QString& argument) {
  // The argument text is split into words as a shell would split it (quotes, backslashes);
  // no shell runs. A text that does not split (an open quote) goes as one argument.
  QStringList arguments;
  try {
    for (const std::string& word : SplitCommandLine(argument.toStdString()))
      arguments << QString::fromStdString(word);
  } catch (const TCommandLineError&) {
    arguments = QStringList{argument};
  }
  launcher.StartDetached(program, arguments);
}

bool OpenWithShell(TLauncher& launcher, const QString& address) {
  return launcher.OpenUrl(address);
}

}  // namespace tevra
