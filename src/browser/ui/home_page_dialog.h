// TFM_HomePage: the dialog that edits the home page, the start-up choice (blank page, home
// page or the search page) and the idle return with its seconds. ShowHomeDialog fills it from
// the window's settings, runs it and hands back what the user confirmed.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tevra {

class TPrompts;

class TFM_HomePage : public QDialog {
  Q_OBJECT
 public:
  static const char* const kHomeFilter;
  static constexpr int kMinIdleSec = 5;
  static constexpr int kMaxIdleSec = 65;

  explicit TFM_HomePage(TPrompts& prompts, QWidget* parent = nullptr);

  void Button1Click();  // Browse
  void Button2Click();  // OK
  void Button3Click();  // Cancel
  void CHK_GoBackClick();

  QLabel* Label1;
  QRadioButton* RadioButton1;
  QRadioButton* RD_ShowHome;
  QRadioButton* RD_TEVS;
  QLabel* Label2;
  QLineEdit* ED_HomeURl;
  QPushButton* Button1;
  QCheckBox* CHK_GoBack;
  QSpinBox* ED_IdleSec;
  QLabel* Label4;
  QPushButton* Button2;
  QPushButton* Button3;

 private:
  TPrompts& prompts_;
};

// Runs the dialog on the five values; true when the user confirmed with OK, and then the values
// are the dialog's (IdleSec within 5 to 65, HomePage exactly as typed). On Cancel they stay as
// they were. `run_modal` shows the dialog and returns its result (tests answer it themselves).
bool ShowHomeDialog(bool& LoadHome, bool& ShowTEVS, bool& GoBack, std::uint16_t& IdleSec,
                    std::string& HomePage, TPrompts& prompts, QWidget* parent,
                    const std::function<int(QDialog&)>& run_modal);

}  // namespace tevra
