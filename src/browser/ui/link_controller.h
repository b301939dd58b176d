// What a click on a link of the document view does: a command word, a web link for the
// configured web browser, a file for its helper application (a program, the save dialog or the
// desktop's default action), a sound, a program with its argument or the message pseudo-link;
// anything else the view follows itself. Also the status line for the link under the mouse and
// the copy of its address. Settings are read from the settings file at every click.
#pragma once

#include <QObject>
#include <QString>

#include "browser/ui/browser_widgets.h"

namespace tevra {

class THost;
class TLauncher;
class TSoundPlayer;

class TLinkController : public QObject {
  Q_OBJECT
 public:
  TLinkController(THost& host, const TBrowserWidgets& widgets, TLauncher& launcher,
                  TSoundPlayer& sound, QObject* parent = nullptr);

  // Installs the handlers on the view's link events and on POP_CopyLink. A handler that fails
  // shows its error through the host; a failed click counts as handled, so the view does not
  // follow the link.
  void Bind();

  // Replace the program starter and the sound player (tests record what would run or play).
  void SetLauncher(TLauncher& launcher) { launcher_ = &launcher; }
  void SetSoundPlayer(TSoundPlayer& sound) { sound_ = &sound; }

  void HTMLViewer1HotSpotTargetClick(const QString& target, const QString& url, bool& handled);
  void HTMLViewer1HotSpotTargetCovered(const QString& target, const QString& url);
  void POP_CopyLinkClick();
  // "Open in System Browser": the link under the pointer (the one last covered), else the shown
  // document, handed to the desktop's default handler; never through a shell.
  void POP_OpenSystemClick();
  // "Open Containing Folder": the folder of that file, in the desktop's file manager.
  void POP_OpenFolderClick();
  // What the two commands act on: a web address as written, or a local file's full path.
  QString SystemTarget() const;

 private:
  // Runs the save dialog for the linked file; false when the user declined to overwrite.
  bool SaveLinkToDisk(const QString& expanded_link);
  void SetLocationToCurrentFile();

  THost& host_;
  const TBrowserWidgets& widgets_;  // the window's set, filled in as its widgets are made
  TLauncher* launcher_;
  TSoundPlayer* sound_;
};

}  // namespace tevra
