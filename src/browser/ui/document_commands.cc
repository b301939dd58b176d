/*
 * Runs the find, copy, export, save and print commands and keeps search hits marked. Bind wires
 * menu items, buttons, the viewer's notice of a shown document and a key filter to the handlers.
 * Highlight marks hits and remembers their rules and file; DocumentShown uses that to mark the
 * same document again, or marks afresh one reached from the results page. The find commands step
 * through marks while there are some, and otherwise search for the dialog's text, then the last
 * search's keywords.
 */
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

#include "browser/hit_finder.h"
#include "browser/plain_text_export.h"
#include "browser/ui/browser_widgets.h"
#include "browser/ui/find_dialog.h"
#include "core/command_words.h"
#include "core/routines.h"
#include "platform/host.h"
#include "platform/print_file.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

namespace {

// Looks at the item's primary shortcut only, and needs a full match: with Ctrl+C on the item,
// Ctrl+Shift+C is not its key.
bool IsKeyOf(const QAction* item, const QKeyEvent& key) {
  if (!item || item->shortcut().isEmpty()) return false;
  return QKeySequence(key.keyCombination()).matches(item->shortcut()) == QKeySequence::ExactMatch;
}

}  // namespace

const char* const TDocumentCommands::kSaveFilter =
    "HTM Files|*.HTM|HTML Files|*.HTML|All Files|*.*";
const char* const TDocumentCommands::kExportFile = "TMPFILE.TXT";

TDocumentCommands::TDocumentCommands(THost& host, const TBrowserWidgets& widgets,
                                     TLauncher& launcher,
                                     std::function<std::vector<std::string>()> SearchStrings,
                                     std::function<QString()> SearchFindText, QObject* parent)
    : QObject(parent),
      host_(host),
      widgets_(widgets),
      launcher_(&launcher),
      search_strings_(std::move(SearchStrings)),
      search_find_text_(std::move(SearchFindText)) {}

// Defined here, where QPrinter is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TDocumentCommands::~TDocumentCommands() = default;

// Call once, with the widget set filled in: a second call would connect everything again and run a
// handler twice per click. The items are kept for eventFilter's shortcut test.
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
  on_item(items.FindPrevious1, &TDocumentCommands::FindPrevious1Click);
  on_item(items.MNU_HighlightHits, &TDocumentCommands::MNU_HighlightHitsClick);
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
  if (widgets_.HTMLViewer1) {
    widgets_.HTMLViewer1->OnDocumentShown = [this] { host_.Guarded([this] { DocumentShown(); }); };
  }
}

void TDocumentCommands::SetSearchHits(std::function<THitRules()> rules,
                                      std::function<QString()> results_file) {
  search_hit_rules_ = std::move(rules);
  results_file_ = std::move(results_file);
}

namespace {

// The canonical path makes different spellings of one file, links included, compare equal. It is
// empty for a file that does not exist, hence the absolute path.
QString CanonicalOrAbsolute(const QString& file) {
  const QFileInfo info(file);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

// An empty view or the results page drops the marks, the marked file is marked again, and another
// file gets marks only when the results page came just before it: results to a.htm marks a.htm,
// but going on from there to b.htm leaves b.htm unmarked.
void TDocumentCommands::DocumentShown() {
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  const QString now = viewer.CurrentFile();
  const QString before = shown_file_;
  shown_file_ = now;
  if (now.isEmpty()) {
    marked_file_.clear();
    return;
  }
  const QString results = results_file_ ? CanonicalOrAbsolute(results_file_()) : QString();
  const QString shown = CanonicalOrAbsolute(now);
  if (shown == results) {
    marked_file_.clear();
    return;
  }
  // The same document again (reloaded, moved to an anchor, or whole after its first slices)
  // keeps its marks, and the hit shown stays the current one.
  if (marked_rules_ && shown == marked_file_) {
    // Read before marking anew, as the hit is put back by index. Index 4 of 12 hits shows "Hit 5
    // of 12"; if only 3 are found now, 4 is out of range and no hit is set.
    const int current = viewer.CurrentHit();
    const int hits = viewer.HighlightHits(*marked_rules_, HitHighlighting.color);
    // Highlight found nothing earlier and left the flag set; the first later pass with a hit jumps
    // there, once.
    if (first_hit_pending_ && hits > 0) {  // a document whose text came after its opening
      first_hit_pending_ = false;
      viewer.ShowHit(0);
      host_.SetStatusText(tr("Hit 1 of %1").arg(hits));
    } else if (current >= 0 && current < hits) {
      viewer.SetCurrentHit(current);
      host_.SetStatusText(tr("Hit %1 of %2").arg(current + 1).arg(hits));
    }
    return;
  }
  marked_file_.clear();
  first_hit_pending_ = false;
  if (!HitHighlighting.enabled || !search_hit_rules_ || before.isEmpty() ||
      CanonicalOrAbsolute(before) != results) {
    return;
  }
  const THitRules rules = search_hit_rules_();
  if (!rules.keywords.empty()) Highlight(rules, true);
}

// Returns the number of hits. The rules are copied because callers pass locals and DocumentShown
// needs them later; they replace the earlier set, so a reload marks only the latest.
int TDocumentCommands::Highlight(const THitRules& rules, bool go) {
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  int hits = 0;
  {
    TWaitCursor hourglass;
    hits = viewer.HighlightHits(rules, HitHighlighting.color);
  }
  marked_rules_ = std::make_shared<THitRules>(rules);
  marked_file_ = CanonicalOrAbsolute(viewer.CurrentFile());
  // No hit yet can mean the text is still coming in; DocumentShown then makes the jump. A call
  // without `go` cancels a waiting one.
  first_hit_pending_ = go && hits == 0;
  if (!go) return hits;
  if (hits == 0) {
    host_.SetStatusText(tr("No hit in the text shown"));
    return hits;
  }
  viewer.ShowHit(0);
  host_.SetStatusText(tr("Hit 1 of %1").arg(hits));
  return hits;
}

// Needs at least one hit, which both callers check. With 5 hits, 1 from index 4 gives 5 and wraps
// to 0; -1 from 0 wraps to 4. With no current hit, 1 starts at the first and -1 at the last,
// without a note.
void TDocumentCommands::StepHit(int step) {
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  const int count = viewer.HitCount();
  const int current = viewer.CurrentHit();
  int next = current < 0 ? (step > 0 ? 0 : count - 1) : current + step;
  QString note;
  if (next >= count) {
    next = 0;
    note = tr(" (passed the end, continued from the top)");
  } else if (next < 0) {
    next = count - 1;
    note = tr(" (passed the top, continued from the end)");
  }
  viewer.ShowHit(next);
  host_.SetStatusText(tr("Hit %1 of %2").arg(next + 1).arg(count) + note);
}

// Marks without asking for a jump, so typing does not move to a hit. Find Next then walks these
// marks instead of the last search's.
void TDocumentCommands::HighlightFindText() {
  TFindDialog& dialog = FindDialog();
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  if (!HitHighlighting.enabled) return;
  const QString text = dialog.FindText();
  // Forgetting rules and file too keeps DocumentShown from bringing the marks back on a reload.
  if (text.isEmpty()) {
    viewer.ClearHits();
    marked_rules_.reset();
    marked_file_.clear();
    dialog.SetCount(QString());
    return;
  }
  THitRules rules;
  rules.keywords = {Std(text)};
  rules.case_sense = dialog.MatchCase();
  rules.entities = false;
  const int hits = Highlight(rules, false);
  dialog.SetCount(hits == 0   ? tr("No match")
                  : hits == 1 ? tr("1 match")
                              : tr("%1 matches").arg(hits));
}

void TDocumentCommands::MNU_HighlightHitsClick() {
  const THitRules rules = search_hit_rules_ ? search_hit_rules_() : THitRules();
  if (rules.keywords.empty()) {
    host_.Prompts().Message(host_.MainWindow(), TMsgType::Information,
                            tr("There are no search keywords yet: run a search first."),
                            TMsgButtons::Ok);
    return;
  }
  Highlight(rules, true);
}

void TDocumentCommands::FindPrevious1Click() {
  TakeSearchFindText();
  if (HitHighlighting.enabled && widgets_.HTMLViewer1->HitCount() > 0) {
    StepHit(-1);
    return;
  }
  if (FindBackward()) return;
  TFindDialog& dialog = FindDialog();
  QWidget* parent = dialog.isVisible() ? static_cast<QWidget*>(&dialog) : host_.MainWindow();
  host_.Prompts().Message(parent, TMsgType::Information,
                          QLatin1Char('"') + dialog.FindText() + QStringLiteral("\" not found"),
                          TMsgButtons::Ok);
}

// The dialog's text goes first, then the keywords in order. The first one found wins, not the
// nearest: with "red" and "blue", a distant "red" is taken before a close "blue".
bool TDocumentCommands::FindBackward() {
  TFindDialog& dialog = FindDialog();
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  const bool match_case = dialog.MatchCase();
  if (viewer.FindText(dialog.FindText(), match_case, true)) return true;
  if (search_strings_) {
    for (const std::string& keyword : search_strings_()) {
      if (viewer.FindText(Qs(keyword), match_case, true)) return true;
    }
  }
  return false;
}

// Made on first use and owned by the main window, so not deleted here. Its callbacks capture
// `this`, which must live as long as the dialog can be used.
TFindDialog& TDocumentCommands::FindDialog() {
  if (!find_dialog_) {
    find_dialog_ = new TFindDialog(host_.MainWindow());
    find_dialog_->OnFind = [this] { host_.Guarded([this] { FindDialogFind(); }); };
    find_dialog_->OnFindPrevious = [this] { host_.Guarded([this] { FindPrevious1Click(); }); };
    find_dialog_->OnTextChanged = [this] { host_.Guarded([this] { HighlightFindText(); }); };
  }
  return *find_dialog_;
}

QPrinter& TDocumentCommands::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

// Compares with the text last taken, not the dialog's, so typing survives until a search brings a
// different text: after "cat" is taken and "dog" typed, the source still gives "cat" and "dog"
// stays.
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
  // The marks come from typed text or a search, whichever was marked last; the dialog's text is
  // not consulted here.
  if (HitHighlighting.enabled && viewer.HitCount() > 0) {
    StepHit(1);
    return;
  }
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
    // The block ends first, so the export call has returned before the program starts. The file
    // name is relative, so the program must start in the same directory.
    TWaitCursor hourglass;
    ExportPlainText(Std(widgets_.HTMLViewer1->CurrentFile()), kExportFile);
  }
  RunProgram(*launcher_, host_.Prompts(), host_.MainWindow(), QStringLiteral("NOTEPAD"),
             QString::fromLatin1(kExportFile));
}

void TDocumentCommands::SaveAs1Click() {
  // The location line, not the viewer's file, decides this. The results page is offered the folder
  // of the last ordinary document, empty before there was one.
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
      host_.SaveResultsPage(*chosen);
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
  // A PDF file is printed into memory and then written whole, never opened by the printer.
  const auto print = [&] {
    return widgets_.HTMLViewer1->Print(Printer(), answer->from_page, answer->to_page);
  };
  // Asked after the print dialog, which works on this same printer and may have set an output
  // file.
  if (Printer().outputFileName().isEmpty())
    print();
  else
    PrintIntoOutputFile(Printer(), print);
}

void TDocumentCommands::MNU_PrintSetupClick() {
  host_.Prompts().PrinterSetup(host_.MainWindow(), Printer());
}

// Keys also go to the viewer's inner widgets, so descendants count. The type test guards the cast,
// as an application-wide filter gets other objects too.
bool TDocumentCommands::InView(QObject* object) const {
  if (!object->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(object);
  TFrameViewer* viewer = widgets_.HTMLViewer1;
  return viewer && (w == viewer || viewer->isAncestorOf(w));
}

// Qt offers a key first as ShortcutOverride: accepted, it goes to the widget as a KeyPress;
// ignored, the shortcuts get it.
bool TDocumentCommands::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !InView(watched))
    return QObject::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  if (type == QEvent::ShortcutOverride) {
    // The text browser would claim these keys for its own copy and select all; left
    // unclaimed, they reach the menu's items.
    if (IsKeyOf(items_.Copy1, key) || IsKeyOf(items_.SelectAll1, key)) {
      // Both are needed: `ignore` leaves the key to the shortcut, and `true` keeps the text
      // browser from seeing and accepting it.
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
