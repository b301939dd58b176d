// TSearchPage: the search page of the main window's notebook ("TEVS"). It holds every control
// of the page, laid out, captioned and named; what the controls do belongs to the search
// controller, which works on these members.
#pragma once

#include <QListView>
#include <QWidget>

#include "search/search_settings.h"
#include "search/ui/size_spin_box.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tevra {

class THTMLViewer;

// A list that keeps its lines sorted without regard to case, in the result order of
// search/result_order.h, like the list control the results come from. Its lines live in a plain
// list of texts, so a search's thousands of results are filled in one step.
class TSortedListBox : public QListView {
  Q_OBJECT
 public:
  explicit TSortedListBox(QWidget* parent = nullptr);
  // Each line goes to its place in the order.
  void addItem(const QString& line);
  void addItems(const QStringList& lines);
  // Fills the list with lines already in its order: in one step when the list is empty.
  void FillInOrder(const QStringList& lines);
  void clear();
  int count() const;
  QStringList Lines() const;

 private:
  class TModel;
  TModel* model_;
};

class TSearchPage : public QWidget {
  Q_OBJECT
 public:
  explicit TSearchPage(QWidget* parent = nullptr);

  // Puts the held search settings on the page (headings, start caption, pattern, hidden parts,
  // read-only directory field).
  void ApplySearchSettings(const TSearchSettings& settings);

  QFrame* PA_TEVS;
  QLabel* IMG_TEVSICON;
  QLabel* LB_SrhHead;
  QLabel* LB_SrhSubHead;
  QLabel* Label1;
  QLineEdit* ED_SearchString;
  QPushButton* BT_Start;
  QLabel* Label8;
  QComboBox* CB_SearchType;
  QCheckBox* CaseSenseCB;
  QCheckBox* CHK_WholeWord;

  QFrame* PA_UserSet;
  QLabel* LB_TreeLimit;
  QComboBox* DirTreeLimit;
  QToolButton* BT_DirTree;
  QCheckBox* IncSubDirCB;
  QLabel* LB_FFIND;
  QLineEdit* FileToFind;

  QGroupBox* BOX_Advance;
  QLabel* Label7;
  QLabel* Label3;
  QComboBox* FileSizeComp1;
  TSizeSpinBox* FileSizeLimit;  // bytes, 64-bit
  QLabel* Label6;
  QLabel* Label5;
  QComboBox* FileAgeComp1;
  QSpinBox* FileAgeLimit;
  QCheckBox* CHK_Summary;
  QCheckBox* CHK_Convert;
  QCheckBox* ShowSizeCB;
  QCheckBox* ShowDateCB;
  QCheckBox* ShowAttrCB;
  QCheckBox* CHK_SkipTags;
  QSpinBox* SP_RLimit;

  THTMLViewer* HTML_MSG;

  QFrame* PA_Result;
  QLabel* LB_Scan;
  QLabel* LB_Result;
  QPushButton* BT_STOP;

  TSortedListBox* FoundFilesListBox1;
  QGroupBox* GroupBox1;
  QLabel* FoundFileNo;

 protected:
  // Enter starts a search (Start is the page's default button) and Esc presses STOP while it
  // shows, for every key that no control of the page used itself.
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tevra
