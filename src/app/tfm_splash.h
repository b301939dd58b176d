// TFM_Splash: the About window: the program's logo, its version and an OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tevra {

class TFM_Splash : public QDialog {
  Q_OBJECT
 public:
  // The logo is taken from the program's directory when it is there.
  explicit TFM_Splash(const QString& exe_dir, QWidget* parent = nullptr);

  QLabel* IMG_Logo;
  QLabel* LB_Version;
  QPushButton* BT_OK;
};

// The logo picture in `exe_dir`, empty when there is none.
QString AboutLogoFile(const QString& exe_dir);

}  // namespace tevra
