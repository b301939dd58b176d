/*
 * Puts a program's icon on the tool button, runs the helper dialog from the menu action and starts
 * the chosen program on the current file. The settings file links these steps: the dialog writes
 * it, and both the button's look and a click on it read the program from there again, so no copy
 * is kept here. Bind has to run before either signal reaches its handler.
 */
#include "lists/ui/helpers_controller.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QToolButton>

#include "core/routines.h"
#include "lists/helper_table.h"
#include "platform/host.h"
#include "platform/process.h"

namespace tevra {

namespace {

constexpr size_t kMaxText = 255;

// The file that starting `program` would run, or the empty text when there is none.
QString ProgramFile(const QString& program) {
  if (!program.contains(QLatin1Char('/')))
    return QStandardPaths::findExecutable(NativeProgram(program));
  // A directory fails isFile and counts as no program.
  return QFileInfo(program).isFile() ? program : QString();
}

}  // namespace

void SetButtonIcon(QToolButton& button, const QString& path) {
  if (IsBlank(path.toStdString())) return;
  const QString file = ProgramFile(path);
  if (file.isEmpty()) return;
  const QFileInfo info(file);
  // The theme is asked for the name up to its first dot, so "/usr/bin/gimp-2.10" asks for
  // "gimp-2". A null icon means the theme has none, and the file's own icon is used.
  QIcon icon = QIcon::fromTheme(info.baseName());
  if (icon.isNull()) icon = QFileIconProvider().icon(info);
  QPixmap picture(30, 30);
  picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the picture is copied into the button's icon.
    QPainter painter(&picture);
    icon.paint(&painter, QRect(0, 0, 30, 30), Qt::AlignLeft | Qt::AlignTop);
  }
  button.setIcon(QIcon(picture));
  button.setIconSize(picture.size());
  button.setToolTip(QString::fromStdString(ToolButtonHint(path.toStdString())));
  button.setText(QString());
}

THelpersController::THelpersController(THost& host, QToolButton& BT_Edit, TLauncher& launcher,
                                       std::function<QString()> current_file, QObject* parent)
    : QObject(parent),
      RunModal([](QDialog& d) { return d.exec(); }),
      host_(host),
      BT_Edit_(BT_Edit),
      launcher_(&launcher),
      current_file_(std::move(current_file)) {}

void THelpersController::Bind(QAction* MNU_Helper) {
  connect(MNU_Helper, &QAction::triggered, this, &THelpersController::MNU_HelperClick);
  connect(&BT_Edit_, &QToolButton::clicked, this, &THelpersController::BT_EditClick);
}

void THelpersController::MNU_HelperClick() {
  host_.Guarded([this] {
    ShowHelpersDialog(host_.SettingsFile(), host_.Prompts(), host_.MainWindow(), RunModal);
    SetupToolButton();
  });
}

void THelpersController::SetupToolButton() {
  SetButtonIcon(BT_Edit_,
                QString::fromStdString(ReadToolProgram(host_.SettingsFile().toStdString())));
}

void THelpersController::BT_EditClick() {
  host_.Guarded([this] {
    const std::string program = ReadToolProgram(host_.SettingsFile().toStdString());
    if (IsBlank(program)) return;
    // Calling an empty std::function throws std::bad_function_call, so without one the program
    // gets an empty file text.
    const std::string file = current_file_ ? current_file_().toStdString() : std::string();
    RunProgram(*launcher_, host_.Prompts(), host_.MainWindow(),
               QString::fromStdString(CutUtf8(program, kMaxText)),
               QString::fromStdString(CutUtf8(file, kMaxText)));
  });
}

}  // namespace tevra
