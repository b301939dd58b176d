// The Home Page dialog, the Home command and the idle tick, on a free-standing browser page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "browser/ui/home_controller.h"
#include "browser/ui/home_page_dialog.h"
#include "browser_test_window.h"
#include "core/ini_file.h"
#include "support/scripted_prompts.h"

namespace tevra {
namespace {

// The values that ShowHomeDialog takes by reference and changes on OK. The tables below fill them
// by position, so the order of the fields matters.
struct TValues {
  bool LoadHome = false, ShowTEVS = false, GoBack = false;
  std::uint16_t IdleSec = 5;
  std::string HomePage;
};

TEST(HomePageDialogTest, IsFilledFromTheValues) {
  // ShowTEVS is looked at before LoadHome, and with neither set RadioButton1 is chosen. The
  // seconds field is enabled by GoBack alone and holds 5 to 65, so 4 and 0 are shown as 5 and 300
  // as 65.
  struct {
    TValues in;
    const char* selected;
    bool idle_enabled;
    int idle_shown;
  } cases[] = {
      {{false, false, false, 30, "a.htm"}, "RadioButton1", false, 30},
      {{true, false, true, 65, ""}, "RD_ShowHome", true, 65},
      {{false, true, false, 5, ""}, "RD_TEVS", false, 5},
      {{true, true, false, 4, ""}, "RD_TEVS", false, 5},  // the search engine wins
      {{false, false, true, 300, ""}, "RadioButton1", true, 65},
      {{false, false, true, 0, ""}, "RadioButton1", true, 5},
  };
  TScriptedPrompts prompts;
  for (const auto& c : cases) {
    TValues v = c.in;
    // The expectations sit in the callback, so without this flag a dialog that never ran would
    // pass unnoticed.
    bool ran = false;
    // The callback takes the place of the user: it gets the filled dialog, and the result it
    // returns decides between OK and Cancel.
    const bool ok = ShowHomeDialog(
        v.LoadHome, v.ShowTEVS, v.GoBack, v.IdleSec, v.HomePage, prompts, nullptr, [&](QDialog& d) {
          ran = true;
          auto& dialog = static_cast<TFM_HomePage&>(d);
          EXPECT_EQ(dialog.windowTitle(), "Home Page");
          EXPECT_TRUE(dialog.findChild<QRadioButton*>(c.selected)->isChecked()) << c.selected;
          // isHidden asks whether the button itself was hidden. isVisible would also depend on the
          // dialog around it being shown.
          EXPECT_FALSE(dialog.RD_TEVS->isHidden());
          EXPECT_EQ(dialog.ED_HomeURl->text(), QString::fromStdString(c.in.HomePage));
          EXPECT_EQ(dialog.ED_IdleSec->isEnabled(), c.idle_enabled);
          EXPECT_EQ(dialog.ED_IdleSec->value(), c.idle_shown);
          return int(QDialog::Rejected);
        });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ok);
    // This matters for values outside the range: 300 is shown as 65, yet after Cancel it must
    // still be 300.
    EXPECT_EQ(v.IdleSec, c.in.IdleSec) << "Cancel keeps the values";
    EXPECT_EQ(v.ShowTEVS, c.in.ShowTEVS);
  }
}

TEST(HomePageDialogTest, OkHandsBackWhatTheDialogShows) {
  TScriptedPrompts prompts;
  QTemporaryDir dir;
  // The answer to the file dialog that the Browse button opens.
  prompts.answers = {dir.filePath("chosen.htm")};
  TValues v{true, false, false, 20, "old.htm"};
  const bool ok = ShowHomeDialog(v.LoadHome, v.ShowTEVS, v.GoBack, v.IdleSec, v.HomePage, prompts,
                                 nullptr, [&](QDialog& d) {
                                   auto& dialog = static_cast<TFM_HomePage&>(d);
                                   dialog.Button1->click();  // Browse
                                   EXPECT_EQ(dialog.ED_HomeURl->text(), dir.filePath("chosen.htm"));
                                   // Typed over the chosen file, blanks included, to show that the
                                   // text is not trimmed on the way out.
                                   dialog.ED_HomeURl->setText("  spaced.htm ");
                                   dialog.RD_TEVS->setChecked(true);
                                   EXPECT_FALSE(dialog.RD_ShowHome->isChecked()) << "one group";
                                   dialog.CHK_GoBack->click();
                                   EXPECT_TRUE(dialog.ED_IdleSec->isEnabled());
                                   dialog.ED_IdleSec->setValue(42);
                                   dialog.Button2->click();
                                   // The result set by the click on Button2 is handed on, so the
                                   // test depends on that button really accepting the dialog.
                                   return dialog.result();
                                 });
  ASSERT_TRUE(ok);
  EXPECT_FALSE(v.LoadHome);
  EXPECT_TRUE(v.ShowTEVS);
  EXPECT_TRUE(v.GoBack);
  EXPECT_EQ(v.IdleSec, 42);
  EXPECT_EQ(v.HomePage, "  spaced.htm ") << "kept as typed";
  ASSERT_EQ(prompts.asked.size(), 1u);
  // The file dialog starts from the name that was in the edit field when Browse was clicked.
  EXPECT_EQ(prompts.asked[0].file.file_name, "old.htm");
  EXPECT_EQ(prompts.asked[0].file.default_suffix, "HTM");
  EXPECT_EQ(prompts.asked[0].file.filter, "HTM Files|*.HTM|HTML Files|*.HTML|All Files|*.*");

  // The seconds are kept also when the idle return is left off.
  v = TValues{false, false, false, 5, ""};
  ShowHomeDialog(v.LoadHome, v.ShowTEVS, v.GoBack, v.IdleSec, v.HomePage, prompts, nullptr,
                 [](QDialog& d) {
                   auto& dialog = static_cast<TFM_HomePage&>(d);
                   dialog.ED_IdleSec->setValue(33);
                   return int(QDialog::Accepted);
                 });
  EXPECT_FALSE(v.GoBack);
  EXPECT_EQ(v.IdleSec, 33);
}

TEST(HomeLocationTest, BareNamesLiveInTheProgramsFolder) {
  // A name without any folder part is put behind the program's folder, and an anchor stays
  // attached. A slash or backslash in the name leaves it as written, so docs/start.htm stays
  // relative. The %exedir% prefix is replaced by the folder, which already ends in a slash:
  // %exedir%home.htm gives /prog/home.htm.
  struct {
    const char* home;
    const char* location;
  } cases[] = {
      {"index.htm", "/prog/index.htm"},
      {"index.htm#part", "/prog/index.htm#part"},
      {"/docs/start.htm", "/docs/start.htm"},
      {"docs/start.htm", "docs/start.htm"},
      {"C:\\Docs\\start.htm", "C:\\Docs\\start.htm"},
      {"%exedir%docs/index.htm", "/prog/docs/index.htm"},
      {"%exedir%home.htm", "/prog/home.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(HomeLocation(c.home, "/prog/"), c.location) << c.home;
}

// Runs the controller against a fake host, a viewer page and a timer that the tests set and
// inspect directly.
class HomeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    host_.settings_file = dir_.filePath("TEVRA.INI");
    // The controller works on the fixture's own variables through THomeSettings: tests assign
    // home_page_ later and it sees the new value, and a confirmed dialog writes back into them.
    // The callback looks up on_dialog_ at each call, so it too can be set later; without one the
    // answer is 0, which is Rejected.
    home_ = std::make_unique<THomeController>(
        host_, *page_.viewer, THomeSettings{load_home_, show_tevs_, go_back_, home_page_}, timer_,
        [this](QDialog& dialog) { return on_dialog_ ? on_dialog_(dialog) : 0; });
    QFile file(dir_.filePath("home.htm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<title>Home</title><p>home</p>");
  }
  QString Home() const { return QFileInfo(dir_.filePath("home.htm")).absoluteFilePath(); }

  QTemporaryDir dir_;
  test::TFakeHost host_;
  test::TTestBrowserPage page_;
  bool load_home_ = false, show_tevs_ = false, go_back_ = false;
  std::string home_page_;
  QTimer timer_;
  std::function<int(QDialog&)> on_dialog_;
  // Declared last, so the controller goes away before the host, page and timer it was given.
  std::unique_ptr<THomeController> home_;
};

TEST_F(HomeCommandTest, HomeOpensTheHomePageOnlyWhenAnotherDocumentIsShown) {
  home_->BT_HomeClick();
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.prompts.asked[0].text, "No home page defined yet.");
  EXPECT_EQ(host_.prompts.asked[0].type, TMsgType::Error);

  home_page_ = Home().toStdString();
  host_.page = 1;
  home_->BT_HomeClick();
  EXPECT_EQ(host_.opened, QStringList{Home()});
  EXPECT_EQ(host_.page, 0);

  // Shown already (in other letter case): not reloaded, but the browser page comes to the front.
  page_.viewer->LoadFromFile(Home());
  // The comparison with the current file ignores letter case, so the upper-case path counts as the
  // same document.
  home_page_ = Home().toUpper().toStdString();
  host_.page = 1;
  home_->BT_HomeClick();
  EXPECT_EQ(host_.opened.size(), 1);
  EXPECT_EQ(host_.page, 0);

  // With an anchor it never equals the current file.
  home_page_ = Home().toStdString() + "#top";
  home_->BT_HomeClick();
  EXPECT_EQ(host_.opened.size(), 2);

  // While the view loads, the window is disabled: nothing happens.
  host_.window.setEnabled(false);
  // With an empty home page the command would normally ask a second time, so the unchanged count
  // shows that it stopped before looking at the setting.
  home_page_ = "";
  home_->BT_HomeClick();
  home_->Timer1Timer();
  EXPECT_EQ(host_.prompts.asked.size(), 1u);
  EXPECT_EQ(host_.opened.size(), 2);
}

// The tick meets the same states as the Home command, but a missing setting or a missing file
// passes without a message.
TEST_F(HomeCommandTest, IdleTicksGoHomeQuietly) {
  home_->Timer1Timer();  // no home page
  home_page_ = dir_.filePath("missing.htm").toStdString();
  home_->Timer1Timer();
  EXPECT_TRUE(host_.prompts.asked.empty());
  EXPECT_TRUE(host_.opened.isEmpty());

  home_page_ = Home().toStdString();
  host_.page = 1;
  {
    // A question waiting for its answer: the document behind it stays.
    QDialog question;
    // Modality has to be set before show() to take effect. The braces end the dialog's life, so
    // the next tick finds no question open.
    question.setModal(true);
    question.show();
    home_->Timer1Timer();
    EXPECT_TRUE(host_.opened.isEmpty());
  }
  home_->Timer1Timer();
  EXPECT_EQ(host_.opened, QStringList{Home()});
  EXPECT_EQ(host_.page, 0);
  EXPECT_TRUE(host_.prompts.asked.empty());
}

TEST_F(HomeCommandTest, ConfirmedDialogWritesItsKeysAndSetsTheIdleTime) {
  // The timer counts milliseconds and the dialog seconds: 7000 is shown as 7, and the 12 entered
  // below becomes 12000.
  timer_.setInterval(7000);
  timer_.start();
  int shown_idle = 0;
  on_dialog_ = [&](QDialog& d) {
    auto& dialog = static_cast<TFM_HomePage&>(d);
    shown_idle = dialog.ED_IdleSec->value();
    dialog.RD_ShowHome->setChecked(true);
    dialog.ED_HomeURl->setText("new.htm");
    dialog.CHK_GoBack->setChecked(true);
    dialog.ED_IdleSec->setValue(12);
    return int(QDialog::Accepted);
  };
  home_->MNU_HomeClick();
  EXPECT_EQ(shown_idle, 7);
  EXPECT_TRUE(load_home_);
  EXPECT_TRUE(go_back_);
  EXPECT_EQ(home_page_, "new.htm");
  EXPECT_FALSE(timer_.isActive()) << "the next idle moment starts it";
  EXPECT_EQ(timer_.interval(), 12000);
  QFile file(host_.settings_file);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString ini = QString::fromUtf8(file.readAll());
  // The pattern requires the five keys to follow one another directly in this order, with either
  // kind of line ending.
  EXPECT_TRUE(ini.contains(QRegularExpression(
      "LoadHome=1\\r?\\nShowTEVS=0\\r?\\nHOMEPAGE=new.htm\\r?\\nGoBack=1\\r?\\nIdleSec=12")))
      << ini.toStdString();
  // The key was written as HOMEPAGE and is read as HomePage, so the lookup must ignore letter
  // case.
  EXPECT_EQ(TIniFile(host_.settings_file.toStdString()).ReadString("StartUp", "HomePage", ""),
            "new.htm");

  // Cancel writes nothing and keeps the timer.
  timer_.start();
  on_dialog_ = [](QDialog&) { return int(QDialog::Rejected); };
  home_->MNU_HomeClick();
  EXPECT_TRUE(timer_.isActive());
}

TEST_F(HomeCommandTest, AFailedWriteKeepsTheIdleTime) {
  // The folder "gone" does not exist, so the settings file cannot be created.
  host_.settings_file = dir_.filePath("gone/TEVRA.INI");
  timer_.setInterval(7000);
  on_dialog_ = [](QDialog& d) {
    static_cast<TFM_HomePage&>(d).ED_IdleSec->setValue(30);
    return int(QDialog::Accepted);
  };
  // Guarded turns the failure of the write into an entry in host_.errors, which lets the test go
  // on and look at the timer.
  host_.Guarded([&] { home_->MNU_HomeClick(); });
  ASSERT_EQ(host_.errors.size(), 1);
  EXPECT_TRUE(host_.errors[0].startsWith("Unable to write to")) << host_.errors[0].toStdString();
  // The interval may change only after the write has succeeded, otherwise it would be 30000 here.
  EXPECT_EQ(timer_.interval(), 7000);
}

}  // namespace
}  // namespace tevra
