// The "Search Engine Defaults" dialog (TFM_SrhDefault) and the menu command that runs it: the
// user edits the search page's texts and switches and the results file with its placement; on
// OK they are written to the settings file, put on the search page and the results file is
// placed anew.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "search/search_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tevra {

class THost;
class TPrompts;
class TSearchPage;

class TFM_SrhDefault : public QDialog {
  Q_OBJECT
 public:
  TFM_SrhDefault(TPrompts& prompts, QWidget* parent = nullptr);

  // Fills the fields: `result_file` is the results file as held (after placement); the
  // placement boxes are ticked after settings.LocalRF.
  void Fill(const std::string& result_file, const TSearchSettings& settings);
  // The fields as settings; LocalRF is 2, 3 or 1 after the placement boxes.
  std::string ResultFileText() const;
  TSearchSettings Settings() const;

  // Handlers.
  void CHK_LOCALRFClick();
  void CHK_TEMPClick();
  void BT_WEBClick();
  void SpeedButton1Click();
  void BT_IndexFolderClick();
  void Button2Click();
  void Button3Click();

  QLabel* LB_ResultFile;
  QLineEdit* ED_ResultFile;
  QToolButton* BT_WEB;
  QCheckBox* CHK_LOCALRF;
  QCheckBox* CHK_TEMP;
  QLabel* LB_Header;
  QLineEdit* ED_Header;
  QLabel* LB_SubHeader;
  QLineEdit* ED_SubHeader;
  QLabel* LB_StartCpt;
  QLineEdit* ED_StartCpt;
  QLabel* LB_FileType;
  QLineEdit* ED_FileType;
  QCheckBox* CHK_HIDEFT;
  QLabel* LB_Directory;
  QLineEdit* DirTreeLimit;
  QToolButton* SpeedButton1;
  QCheckBox* CHK_SubDir;
  QCheckBox* CHK_DirRO;
  QCheckBox* CHK_HIDEDIR;
  QCheckBox* CHK_HIDEADV;
  QCheckBox* CHK_AnyEncoding;
  QCheckBox* CHK_VisibleText;
  QComboBox* CB_Summary;  // "beginning of the document" / "text around the first hit"
  QComboBox* CB_Order;    // "path" / "relevance"
  QCheckBox* CHK_UseIndex;
  QLineEdit* ED_IndexFolder;
  QToolButton* BT_IndexFolder;
  QLabel* LB_Banner;
  QLineEdit* ED_Banner;
  QPushButton* Button2;
  QPushButton* Button3;

 private:
  // Asks for a folder, starting at the one `field` names (the home folder when it is empty),
  // and puts the chosen one into it.
  void ChooseFolderInto(QLineEdit* field, const QString& caption);

  TPrompts& prompts_;
  TSearchSettings filled_;  // what Fill was given; Settings() starts from it
};

// Runs the dialog on the held settings. On OK writes the edited values into `result_file` and
// `settings` and returns true; otherwise changes nothing and returns false.
bool SearchDefaultsDialog(QWidget* parent, TPrompts& prompts,
                          const std::function<int(QDialog&)>& run_modal, std::string& result_file,
                          TSearchSettings& settings);

// Writes the settings to section "TEVRA" of the settings file, in the file's order. Throws
// TIniWriteError at the first write that fails.
void WriteSearchDefaults(const std::string& settings_file, const TSearchSettings& settings);

// The menu command "&Search Engine Preferences" on the window's held settings.
class TSearchPrefsController {
 public:
  // `run_modal` shows a dialog modally and returns its result (tests replace it).
  TSearchPrefsController(THost& host, TSearchPage& page, TSearchSettings& settings,
                         std::string& result_file, std::function<int(QDialog&)> run_modal);

  // On OK: writes the keys, puts the settings on the search page and places the results file.
  // When the settings file cannot be written, the page and the results file still follow the
  // new settings (the program holds them already) before the write error is thrown.
  void MNU_SrhDefClick();

 private:
  THost& host_;
  TSearchPage& page_;
  TSearchSettings& settings_;
  std::string& result_file_;
  std::function<int(QDialog&)> run_modal_;
};

}  // namespace tevra
