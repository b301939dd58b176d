// The small dialog that edits one bookmark: its description and its location.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tevra {

class TFM_BookMark : public QDialog {
  Q_OBJECT
 public:
  explicit TFM_BookMark(QWidget* parent = nullptr);

  QLineEdit* ED_BMDESC;
  QLineEdit* ED_BMDEST;
  QPushButton* BT_OK;
  QPushButton* BT_Cancel;
};

// Runs TFM_BookMark on `description` and `location` through `run_modal`. On OK both take the
// texts exactly as typed and the answer is true; otherwise they stay as they were.
bool EditBookmark(QWidget* parent, const std::function<int(QDialog&)>& run_modal,
                  QString& description, QString& location);

}  // namespace tevra
