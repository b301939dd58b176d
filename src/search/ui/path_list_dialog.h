// The path list on the search page: the helper applications' dialog TFM_Helpers relabelled
// for descriptions and directories, without the tool button and web browser panel, with a
// directory chooser; the refill of the directory field from the list; and the Options menu's
// "Path List" command that runs the dialog and refills the field.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "lists/ui/helpers_dialog.h"

class QAction;
class QComboBox;

namespace tevra {

class THost;
class TIniDocument;
class TPrompts;

// Relabels and trims a freshly made dialog for the path list.
void SetUpPathListDialog(TFM_Helpers& dialog);
// Fills the dialog with the list; a missing settings file leaves it empty.
void LoadPathList(TFM_Helpers& dialog, const QString& settings_file);
// Rewrites the list from the dialog's rows. Throws TIniWriteError.
void SavePathList(const TFM_Helpers& dialog, const QString& settings_file);
// Runs the dialog; on OK stores the list. True when it closed with OK.
bool ShowPathListDialog(const QString& settings_file, TPrompts& prompts, QWidget* parent,
                        const TRunModal& run_modal);
// Replaces the items of the directory field with "- " + each description; the text shown
// stays (a drop-down list without typing keeps its entry when it is still offered).
void FillPathCombo(QComboBox& DirTreeLimit, const QString& settings_file);
// The same with the items given ("- " + description each).
void FillPathCombo(QComboBox& DirTreeLimit, const std::vector<std::string>& items);

class TPathListController : public QObject {
  Q_OBJECT
 public:
  TPathListController(THost& host, QComboBox& DirTreeLimit, QObject* parent = nullptr);

  void Bind(QAction* MNU_PATHLIST);
  // Runs the dialog through the host's modal step, then refills the directory field from the
  // file, also when storing the list failed or the dialog was cancelled.
  void MNU_PATHLISTClick();
  void FillPathCombo();
  // The same from a settings file read already.
  void FillPathCombo(const TIniDocument& settings);

 private:
  THost& host_;
  QComboBox& DirTreeLimit_;
};

}  // namespace tevra
