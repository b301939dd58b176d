// Starting programs and handing addresses to the desktop's default handler. A program is always
// started directly with its argument list and never through a shell, so no character of a file
// name or of a link address can change what runs. TLauncher is the seam that tests replace with
// a recorder; TSystemLauncher is the real one.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace tevra {

class TPrompts;

enum class TStartResult { Started, NotFound, CannotExecute };

class TLauncher {
 public:
  virtual ~TLauncher() = default;
  // Starts `program` without waiting for it. A name holding no "/" is looked up on PATH; any
  // other is a path, relative to the current directory unless it begins with "/".
  virtual TStartResult StartDetached(const QString& program, const QStringList& arguments) = 0;
  // The desktop's default action for `address`: a URL when it begins with a scheme ("http:",
  // "mailto:", "file:"), otherwise a local file name relative to the current directory.
  virtual bool OpenUrl(const QString& address) = 0;
};

class TSystemLauncher : public TLauncher {
 public:
  TStartResult StartDetached(const QString& program, const QStringList& arguments) override;
  bool OpenUrl(const QString& address) override;
};

// The URL OpenUrl hands to the desktop for `address` ("\" counts as "/" in a file name).
QUrl DesktopUrlFor(const QString& address);

// The executable that stands for `program`: "NOTEPAD" (or "notepad.exe", any letter case, with
// no directory) is the desktop's text viewer "xdg-open"; every other name is itself.
QString NativeProgram(const QString& program);

// Starts `program` with `parameters` as its one argument (none when empty); program, blank and
// parameters are held in 255 bytes, a longer line is cut. A program that does not exist gives
// the error "<program> not found", one that cannot be started "Cannot execute, system error".
void RunProgram(TLauncher& launcher, TPrompts& prompts, QWidget* parent, const QString& program,
                const QString& parameters);

// A program named by a link: `program` with `argument` as its one argument (none when empty).
// A failure to start is not reported.
void StartProgramLink(TLauncher& launcher, const QString& program, const QString& argument);

// Opens `address` as written with the desktop's default action; a failure is not reported.
// False when the desktop has no program for it.
bool OpenWithShell(TLauncher& launcher, const QString& address);

}  // namespace tevra
