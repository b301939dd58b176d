/*
 * Lets the user edit the list of search paths kept in the settings file and keeps a combo box in
 * step with it. A general row-editing dialog is relabelled for the job, filled from the file, run
 * modally, and written back only when accepted. The controller ties this to a menu action and then
 * refills the combo from the same file, so the file is the only link between the two.
 */
#include "search/ui/path_list_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "platform/host.h"
#include "search/path_list.h"

namespace tevra {

void SetUpPathListDialog(TFM_Helpers& dialog) {
  // The panel's fixed height is what the dialog loses with it.
  dialog.resize(dialog.width(), dialog.height() - dialog.PA_WEBEDIT->height());
  dialog.setWindowTitle(QStringLiteral("Path List"));
  dialog.LB_EXTH->setText(QStringLiteral("Description"));
  dialog.LB_APPH->setText(QStringLiteral("Path"));
  dialog.LB_EXT->setText(QStringLiteral("Description"));
  dialog.KeyName = QStringLiteral("Description");
  dialog.LB_APP->setText(QStringLiteral("Full Path"));
  dialog.PA_WEBEDIT->hide();
  // A path is neither saved to disk nor opened with the desktop's program.
  dialog.CHK_SAVE->hide();
  dialog.CHK_DEF->hide();
  dialog.BT_TREE->setToolTip(QStringLiteral("Click here to select a directory to search"));
  dialog.BT_TREE->show();
  dialog.ED_EXT->setFocus();
}

void LoadPathList(TFM_Helpers& dialog, const QString& settings_file) {
  // With no settings file yet, the dialog simply opens without rows from it.
  if (!QFileInfo::exists(settings_file)) return;
  for (const TPathEntry& e : ReadPathList(settings_file.toStdString()))
    dialog.AppendRow(QString::fromStdString(e.description), QString::fromStdString(e.path));
}

void SavePathList(const TFM_Helpers& dialog, const QString& settings_file) {
  std::vector<TPathEntry> entries;
  entries.reserve(static_cast<size_t>(dialog.RowCount()));
  for (int i = 0; i < dialog.RowCount(); ++i)
    entries.push_back({dialog.Key(i).toStdString(), dialog.Value(i).toStdString()});
  WritePathList(settings_file.toStdString(), entries);
}

// Returns true only when the dialog was accepted and the save has run. The dialog lives on this
// stack frame, so `run_modal` must be finished with it when it returns.
bool ShowPathListDialog(const QString& settings_file, TPrompts& prompts, QWidget* parent,
                        const TRunModal& run_modal) {
  TFM_Helpers dialog(prompts, parent);
  LoadPathList(dialog, settings_file);
  SetUpPathListDialog(dialog);
  const bool ok = run_modal(dialog) == QDialog::Accepted;
  if (ok) SavePathList(dialog, settings_file);
  return ok;
}

void FillPathCombo(QComboBox& DirTreeLimit, const QString& settings_file) {
  FillPathCombo(DirTreeLimit, PathComboItems(settings_file.toStdString()));
}

void FillPathCombo(QComboBox& DirTreeLimit, const std::vector<std::string>& entries) {
  // Read before clear(), which would lose it. Signals are not blocked, so connected slots can run
  // while the box is still empty.
  const QString text = DirTreeLimit.currentText();
  QStringList items;
  for (const std::string& item : entries) items << QString::fromStdString(item);
  DirTreeLimit.clear();
  DirTreeLimit.addItems(items);
  if (DirTreeLimit.isEditable()) {
    // Text typed by hand survives even when no entry matches it.
    DirTreeLimit.setEditText(text);
  } else {
    const int index = DirTreeLimit.findText(text, Qt::MatchExactly);
    // With entries A and B and B chosen before, index 1 is chosen again; if B is gone, index 0,
    // and -1 when there are no entries.
    DirTreeLimit.setCurrentIndex(index >= 0 ? index : (items.isEmpty() ? -1 : 0));
  }
}

TPathListController::TPathListController(THost& host, QComboBox& DirTreeLimit, QObject* parent)
    : QObject(parent), host_(host), DirTreeLimit_(DirTreeLimit) {}

void TPathListController::Bind(QAction* MNU_PATHLIST) {
  connect(MNU_PATHLIST, &QAction::triggered, this, &TPathListController::MNU_PATHLISTClick);
}

void TPathListController::MNU_PATHLISTClick() {
  host_.Guarded([this] {
    ShowPathListDialog(host_.SettingsFile(), host_.Prompts(), host_.MainWindow(),
                       [this](QDialog& dialog) { return host_.RunModal(dialog); });
  });
  // Runs whatever the dialog returned, as a guarded step of its own.
  host_.Guarded([this] { FillPathCombo(); });
}

void TPathListController::FillPathCombo() {
  // The qualifier is needed: the member functions of the same name hide the free ones.
  tevra::FillPathCombo(DirTreeLimit_, host_.SettingsFile());
}

void TPathListController::FillPathCombo(const TIniDocument& settings) {
  tevra::FillPathCombo(DirTreeLimit_, PathComboItems(settings));
}

}  // namespace tevra
