// The path list's use of TFM_Helpers: the dialog relabelled for descriptions and directories,
// without the tool button and web browser panel, with a directory chooser; and the refill of
// the search page's directory field from the list.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "lists/ui/helpers_dialog.h"

class QComboBox;

namespace tevra {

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

}  // namespace tevra
