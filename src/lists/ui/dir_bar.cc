#include "lists/ui/dir_bar.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QToolButton>

#include "core/command_line.h"
#include "core/routines.h"
#include "lists/ui/dir_button_dialog.h"
#include "platform/elided_text.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/qt_text.h"

namespace tevra {

namespace {

// Starts the command line as its words, the first being the program; no shell runs. A line
// that names an existing file as a whole is that program, blanks in its path included (as a
// chosen file's full path often holds them).
void StartCommandLine(TLauncher& launcher, const std::string& line) {
  if (const QFileInfo whole(Qs(line)); whole.isFile()) {
    launcher.StartDetached(whole.absoluteFilePath(), {});
    return;
  }
  std::vector<std::string> words;
  try {
    words = SplitCommandLine(line);
  } catch (const TCommandLineError&) {
    return;  // a program that cannot be started gives no message
  }
  if (words.empty()) return;
  QStringList arguments;
  for (size_t i = 1; i < words.size(); ++i) arguments << Qs(words[i]);
  launcher.StartDetached(NativeProgram(Qs(words[0])), arguments);
}

}  // namespace

TDirBarController::TDirBarController(THost& host, TDirBarWidgets widgets, TLauncher& launcher,
                                     const std::function<int(QDialog&)>& run_modal, QObject* parent)
    : QObject(parent),
      host_(host),
      widgets_(widgets),
      launcher_(&launcher),
      run_modal_(run_modal) {}

void TDirBarController::Bind() {
  connect(widgets_.BT_CfgDirBtn, &QToolButton::clicked, this,
          [this] { host_.Guarded([this] { BT_CfgDirBtnClick(); }); });
}

void TDirBarController::ReadDirButtons() {
  tevra::ReadDirButtons(Std(host_.SettingsFile()), slots_);
}

void TDirBarController::ReadDirButtons(const TIniDocument& settings) {
  tevra::ReadDirButtons(settings, slots_);
}

void TDirBarController::WriteDirButtons() {
  tevra::WriteDirButtons(Std(host_.SettingsFile()), slots_);
}

void TDirBarController::ArrangeDirButtons() {
  const TDirBarLayout layout = ArrangeDirBar(slots_, widgets_.PA_DIRBTN->width());
  for (size_t k = 0; k < slots_.size(); ++k) {
    QToolButton* button = widgets_.DirButtons ? (*widgets_.DirButtons)[k] : nullptr;
    if (button == nullptr) continue;
    const TDirBarLayout::TPlace& place = layout.buttons[k];
    // A caption longer than its button is cut with an ellipsis; the tool tip holds it whole.
    SetElidedCaption(*button, Qs(slots_[k].Caption), place.visible ? place.width : 1 << 20);
    if (place.visible) button->setGeometry(place.left, button->y(), place.width, button->height());
    button->setVisible(place.visible);
  }
  QToolButton* config = widgets_.BT_CfgDirBtn;
  config->move(layout.config_left, config->y());
}

void TDirBarController::DirButtonClick(int k) {
  if (k < 0 || k >= kDirButtonCount) return;
  const TDirButtonSlot slot = slots_[static_cast<size_t>(k)];
  if (IsBlank(slot.File)) return;
  if (host_.RunCommandWord(Qs(UpperCase(slot.File)))) return;
  if (IsDirButtonProgram(slot.File)) {
    StartCommandLine(*launcher_, slot.File);
    return;
  }
  host_.OpenLocation(Qs(slot.Local ? Std(host_.ExeDir()) + slot.File : slot.File));
}

void TDirBarController::BT_CfgDirBtnClick() {
  {
    TFM_DirBtn dialog(host_, slots_, host_.MainWindow());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    run_modal_(dialog);
  }
  // The bar shows the slots in memory also when they cannot be written.
  try {
    WriteDirButtons();
  } catch (...) {
    ArrangeDirButtons();
    throw;
  }
  ArrangeDirButtons();
}

}  // namespace tevra
