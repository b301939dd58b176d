// The browser page's location commands: OpenLocation (the one way the program shows a
// location), the typed location, Open File, Refresh, Close File, the busy state while the view
// loads, and the caption and location line that follow the document shown.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "core/app_dirs.h"

namespace tevra {

class THost;
struct TBrowserWidgets;

class TLocationController : public QObject {
  Q_OBJECT
 public:
  // Filters the keys of ED_Location (Enter, Ctrl+C) and takes the view's OnProcessing event.
  TLocationController(THost& host, TBrowserWidgets& widgets, const TAppDirs& dirs);

  // Shows a location: a file path with an optional "#anchor", or "TEVRA" / "TEVRA RESULTS" in
  // any letter case. Throws the view's error when the file cannot be shown.
  void OpenLocation(const QString& location);

  // Enter in the location line opens it (its directory becomes current first); `key` is set to
  // 0 when the key is taken. Other keys are left to the edit.
  void ED_LocationKeyPress(QChar& key);
  // Ctrl+C released in the location line copies its selection.
  void ED_LocationKeyUp(int key, Qt::KeyboardModifiers shift);
  void MNU_OpenClick();       // Open File
  void BT_ReLoadClick();      // Refresh
  void MNU_CloseFileClick();  // Close File
  void HTMLViewer1Processing(bool on);

  // The caption and location line after a change of the view's history: the application
  // title, " - " and the document title (the current file when the title is blank), and the
  // current file.
  void ShowCurrentDocument();
  QString DocumentCaption() const;

  QString OpenDialogDir;  // the Open File chooser's start folder; ExeDir at first
  static const char* const kOpenFilter;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FocusViewer();

  THost& host_;
  TBrowserWidgets& widgets_;
  std::string exe_dir_;
};

}  // namespace tevra
