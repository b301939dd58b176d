#include "browser/ui/document_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QTabWidget>

#include "browser/plain_text_export.h"
#include "browser/ui/browser_widgets.h"
#include "browser/ui/find_dialog.h"
#include "browser/ui/frame_viewer.h"
#include "core/atomic_file.h"
#include "core/command_words.h"
#include "core/routines.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "search/results_page.h"

namespace tevra {

namespace {

bool IsKeyOf(const QAction* item, const QKeyEvent& key) {
  if (!item || item->shortcut().isEmpty()) return false;
  return QKeySequence(key.keyCombination()).matches(item->shortcut()) == QKeySequence::ExactMatch;
}

}  // namespace

const char* const TDocumentCommands::kSaveFilter =
    "HTM Files|*.HTM|HTML Files|*.HTML|All Files|*.*";
const char* const TDocumentCommands::kExportFile = "TMPFILE.TXT";

TDocumentCommands::TDocumentCommands(THost& host, const TBrowserWidgets& widgets,
                                     const std::vector<std::string>& ResultLines,
                                     TLauncher& launcher,
                                     std::function<std::vector<std::string>()> SearchStrings,
                                     std::function<QString()> SearchFindText, QObject* parent)
    : QObject(parent),
      host_(host),
      widgets_(widgets),
      result_lines_(ResultLines),
      launcher_(&launcher),
      search_strings_(std::move(SearchStrings)),
      search_find_text_(std::move(SearchFindText)) {}

TDocumentCommands::~TDocumentCommands() = default;

void TDocumentCommands::Bind(const TDocumentCommandItems& items) {
  items_ = items;
  auto on_item = [this](QAction* item, void (TDocumentCommands::*handler)()) {
    if (!item) return;
    connect(item, &QAction::triggered, this,
            [this, handler] { host_.Guarded([&] { (this->*handler)(); }); });
  };
  auto on_button = [this](QAbstractButton* button, void (TDocumentCommands::*handler)()) {
    if (!button) return;
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { host_.Guarded([&] { (this->*handler)(); }); });
  };
  on_item(items.MNU_FindF2, &TDocumentCommands::MNU_FindF2Click);
  on_button(items.BT_FindText, &TDocumentCommands::MNU_FindF2Click);
  on_item(items.FindAgain1, &TDocumentCommands::FindDialogFind);
  on_button(items.BT_FindNext, &TDocumentCommands::FindDialogFind);
  on_item(items.Copy1, &TDocumentCommands::Copy1Click);
  on_item(widgets_.Copy2, &TDocumentCommands::Copy1Click);
  on_item(items.SelectAll1, &TDocumentCommands::SelectAll1Click);
  on_item(items.MNU_ExportASCII, &TDocumentCommands::MNU_ExportASCIIClick);
  on_item(items.MNU_SAVE, &TDocumentCommands::SaveAs1Click);
  on_item(items.MNU_Print, &TDocumentCommands::MNU_PrintClick);
  on_button(items.BT_Print, &TDocumentCommands::MNU_PrintClick);
  on_item(items.MNU_PrintSetup, &TDocumentCommands::MNU_PrintSetupClick);
  if (widgets_.NB_MAIN) {
    // A search ends by showing its results: the find dialog has its keywords by then.
    connect(widgets_.NB_MAIN, &QTabWidget::currentChanged, this, [this] { TakeSearchFindText(); });
  }
  qApp->installEventFilter(this);
}

TFindDialog& TDocumentCommands::FindDialog() {
  if (!find_dialog_) {
    find_dialog_ = new TFindDialog(host_.MainWindow());
    find_dialog_->OnFind = [this] { host_.Guarded([this] { FindDialogFind(); }); };
  }
  return *find_dialog_;
}

QPrinter& TDocumentCommands::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TDocumentCommands::TakeSearchFindText() {
  if (!search_find_text_) return;
  const QString text = search_find_text_();
  if (text == taken_find_text_) return;
  taken_find_text_ = text;
  FindDialog().SetFindText(text);
}

void TDocumentCommands::MNU_FindF2Click() {
  TakeSearchFindText();
  FindDialog().Execute();
}

void TDocumentCommands::FindDialogFind() {
  TakeSearchFindText();
  TFindDialog& dialog = FindDialog();
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  const QString text = dialog.FindText();
  const bool match_case = dialog.MatchCase();
  if (viewer.FindText(text, match_case)) return;
  if (search_strings_) {
    for (const std::string& keyword : search_strings_()) {
      if (viewer.FindText(Qs(keyword), match_case)) return;
    }
  }
  QWidget* parent = dialog.isVisible() ? static_cast<QWidget*>(&dialog) : host_.MainWindow();
  host_.Prompts().Message(parent, TMsgType::Information,
                          QLatin1Char('"') + text + QStringLiteral("\" not found"),
                          TMsgButtons::Ok);
}

void TDocumentCommands::Copy1Click() {
  widgets_.HTMLViewer1->CopyToClipboard();
}

void TDocumentCommands::SelectAll1Click() {
  widgets_.HTMLViewer1->SelectAll();
}

void TDocumentCommands::MNU_ExportASCIIClick() {
  {
    TWaitCursor hourglass;
    ExportPlainText(Std(widgets_.HTMLViewer1->CurrentFile()), kExportFile);
  }
  RunProgram(*launcher_, host_.Prompts(), host_.MainWindow(), QStringLiteral("NOTEPAD"),
             QString::fromLatin1(kExportFile));
}

void TDocumentCommands::SaveAs1Click() {
  const bool results_page =
      widgets_.ED_Location && IsResultsLocation(Std(widgets_.ED_Location->text()));
  const QString current = widgets_.HTMLViewer1->CurrentFile();
  TFileDialogRequest request;
  request.caption = QStringLiteral("Save As");
  if (results_page) {
    request.file_name = QStringLiteral("UNTITLED.HTM");
  } else {
    request.file_name = Qs(FileNamePart(Std(current)));
    save_dir_ = Qs(DirectoryPart(Std(current)));
  }
  request.start_dir = save_dir_;
  request.filter = QString::fromLatin1(kSaveFilter);
  const std::optional<QString> chosen = host_.Prompts().SaveFile(host_.MainWindow(), request);
  if (!chosen || chosen->isEmpty()) return;
  if (QFileInfo::exists(*chosen) &&
      host_.Prompts().Message(host_.MainWindow(), TMsgType::Warning,
                              QStringLiteral("File already exists, overwrite?"),
                              TMsgButtons::YesNo) != TMsgResult::Yes)
    return;
  {
    TWaitCursor hourglass;
    if (results_page)
      SaveResultsPage(result_lines_, Std(*chosen), TDurability::Synced);
    else
      CopyFileKeepDate(Std(current), Std(*chosen));
  }
  host_.OpenLocation(*chosen);
}

void TDocumentCommands::MNU_PrintClick() {
  const TPrintRequest request;  // pages 1 to 1000 allowed, 1 to 999 proposed
  const std::optional<TPrintAnswer> answer =
      host_.Prompts().Print(host_.MainWindow(), Printer(), request);
  if (!answer) return;
  TWaitCursor hourglass;
  widgets_.HTMLViewer1->Print(Printer(), answer->from_page, answer->to_page);
}

void TDocumentCommands::MNU_PrintSetupClick() {
  host_.Prompts().PrinterSetup(host_.MainWindow(), Printer());
}

bool TDocumentCommands::InView(QObject* object) const {
  if (!object->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(object);
  TFrameViewer* viewer = widgets_.HTMLViewer1;
  return viewer && (w == viewer || viewer->isAncestorOf(w));
}

bool TDocumentCommands::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !InView(watched))
    return QObject::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (type == QEvent::ShortcutOverride) {
    // The text browser would claim these keys for its own copy and select all; left
    // unclaimed, they reach the menu's items.
    if (IsKeyOf(items_.Copy1, key) || IsKeyOf(items_.SelectAll1, key)) {
      event->ignore();
      return true;
    }
    return false;
  }
  // The other keys the platform binds to copying or selecting everything.
  if (key.matches(QKeySequence::Copy)) {
    host_.Guarded([this] { Copy1Click(); });
    return true;
  }
  if (key.matches(QKeySequence::SelectAll)) {
    host_.Guarded([this] { SelectAll1Click(); });
    return true;
  }
  return false;
}

}  // namespace tevra
