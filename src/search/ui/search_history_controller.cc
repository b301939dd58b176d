/*
 * Ties one list of earlier searches to the page's keyword field, through a menu, completion while
 * typing, and the keys that open the menu. A started search comes in through RememberSearch, which
 * updates the list, refreshes the completion words and writes the settings file; a choice from the
 * menu or the completions goes back to the page through ApplyEntry. The menu is rebuilt from the
 * list whenever it opens, but the completer works on a copy of the keywords, so a change to the
 * list has to be followed by HistoryChanged. Entries are known by their position, which holds only
 * until the list changes.
 */
#include "search/ui/search_history_controller.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOption>
#include <exception>

#include "core/ini_document.h"
#include "platform/host.h"
#include "platform/qt_text.h"
#include "search/search_settings.h"
#include "search/ui/search_page.h"

namespace tevra {
namespace {

constexpr int kMenuTextChars = 60;
constexpr int kMenuDirectoryChars = 40;

// The result, ellipsis included, is at most `chars` long. Cut in the middle with chars = 40, keep
// is 39: 19 characters from the start, the ellipsis, and 20 from the end.
QString Elided(const QString& text, int chars, Qt::TextElideMode mode) {
  if (text.size() <= chars) return text;
  const int keep = chars - 1;
  if (mode == Qt::ElideMiddle)
    return text.left(keep / 2) + QChar(0x2026) + text.right(keep - keep / 2);
  return text.left(keep) + QChar(0x2026);
}

// A menu item's text shows "&" as itself; a tab would start the item's second column.
QString MenuText(QString text) {
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return text;
}

// The arrow of the style's drop-down lists, so that the field reads as one of them.
QIcon DropDownIcon(const QWidget& field) {
  const int size = field.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &field);
  const qreal ratio = field.devicePixelRatioF();
  // The pixmap is sized in device pixels but painted in logical ones: size 16 at ratio 1.5 gives
  // 24 by 24 pixels, and the painter still draws in 0 to 16. The ratio must therefore be set
  // before the painter is made.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QStyleOption option;
  option.initFrom(&field);
  option.rect = QRect(0, 0, size, size);
  // Replaces the state initFrom took from the field, so the icon does not depend on whether the
  // field had focus or was disabled at that moment.
  option.state = QStyle::State_Enabled;
  field.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &field);
  painter.end();
  return QIcon(pixmap);
}

}  // namespace

// The page becomes the QObject parent and so deletes the controller. Its controls must exist by
// now, since they are used at once.
TSearchHistoryController::TSearchHistoryController(THost& host, TSearchPage& page,
                                                   const TSearchSettings& settings)
    : QObject(&page), host_(host), page_(page), settings_(settings) {
  QLineEdit& field = *page_.ED_SearchString;
  drop_down_ =
      Named(new QAction(DropDownIcon(field), tr("Earlier searches"), &field), "ACT_SearchHistory");
  drop_down_->setToolTip(tr("Earlier searches (Down arrow)"));
  field.addAction(drop_down_, QLineEdit::TrailingPosition);
  connect(drop_down_, &QAction::triggered, this, [this] { ShowHistoryMenu(); });

  menu_ = Named(new QMenu(&field), "MNU_SearchHistory");
  menu_->setToolTipsVisible(true);

  keywords_ = new QStringListModel(this);
  completer_ = new QCompleter(keywords_, this);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setFilterMode(Qt::MatchStartsWith);
  field.setCompleter(completer_);
  // A completion chosen from the list brings its type and directory with it.
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
          [this](const QString& text) {
            // The chosen text is matched exactly, case included. If two entries share their
            // keywords, the first one, nearer the top of the history, is applied.
            for (size_t i = 0; i < history_.size(); ++i) {
              if (Qs(history_[i].keywords) == text) {
                ApplyEntry(static_cast<int>(i));
                return;
              }
            }
          });
  field_ = &field;
  field.installEventFilter(this);
  // popup() creates the list view if there is none yet. Qt runs the filter installed last first,
  // so this one sees a key before the completer's own filter does.
  completer_->popup()->installEventFilter(this);
}

void TSearchHistoryController::Read(const TIniDocument& settings) {
  history_ = ReadSearchHistory(settings);
  HistoryChanged();
}

void TSearchHistoryController::RememberSearch() {
  TSearchHistoryEntry entry;
  entry.keywords = Std(page_.ED_SearchString->text());
  // A combo box with nothing selected reports -1, which is stored as 0, the first type.
  entry.type = std::max(0, page_.CB_SearchType->currentIndex());
  entry.directory = Std(page_.DirTreeLimit->currentText());
  // The qualifier is needed: inside the class the plain name finds this method, not the
  // namespace's function. When that returns false, neither the completions nor the file are
  // touched.
  if (!tevra::RememberSearch(history_, entry)) return;
  HistoryChanged();
  try {
    Store();
  } catch (const std::exception& e) {
    host_.SetStatusText(
        tr("The search history was not saved: %1").arg(QString::fromUtf8(e.what())));
  }
}

void TSearchHistoryController::ApplyEntry(int index) {
  if (index < 0 || static_cast<size_t>(index) >= history_.size()) return;
  // Taken as a copy, so the entry stays whole even if a slot run by the setters below changes
  // history_.
  const TSearchHistoryEntry entry = history_[static_cast<size_t>(index)];
  page_.ED_SearchString->setText(Qs(entry.keywords));
  // A stored type outside the list, such as 3 where the items are 0 to 2, leaves the present
  // choice alone.
  if (entry.type >= 0 && entry.type < page_.CB_SearchType->count())
    page_.CB_SearchType->setCurrentIndex(entry.type);
  // The directory comes back only where the user may change it, and only one that is offered.
  if (!entry.directory.empty() && !settings_.HideDir) {
    const QString directory = Qs(entry.directory);
    if (page_.DirTreeLimit->isEditable()) {
      page_.DirTreeLimit->setEditText(directory);
    } else if (const int item = page_.DirTreeLimit->findText(directory); item >= 0) {
      page_.DirTreeLimit->setCurrentIndex(item);
    }
  }
  page_.ED_SearchString->setFocus();
  page_.ED_SearchString->end(false);
}

void TSearchHistoryController::MNU_ClearHistoryClick() {
  history_.clear();
  HistoryChanged();
  // No catch here, unlike in RememberSearch: an exception from the write leaves this method, with
  // the list and the completions already emptied.
  Store();
}

void TSearchHistoryController::ShowHistoryMenu() {
  FillMenu();
  QLineEdit& field = *page_.ED_SearchString;
  menu_->setMinimumWidth(field.width());
  // popup() returns at once; the choice arrives later through the action's triggered signal.
  menu_->popup(field.mapToGlobal(QPoint(0, field.height())));
}

bool TSearchHistoryController::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are looked at: while the page goes, its members and children are gone
  // already, and the field is compared as it was kept.
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  // Enter while completions are offered but none is chosen starts the search, as it does
  // without them; Enter on a chosen one only puts it on the page.
  if (watched == completer_->popup()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !completer_->popup()->currentIndex().isValid()) {
      completer_->popup()->hide();
      QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text());
      // The field does not use Enter up, so the press climbs to TSearchPage::keyPressEvent, which
      // clicks Start. sendEvent delivers before it returns, so the event can live on the stack.
      QCoreApplication::sendEvent(page_.ED_SearchString, &forwarded);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
  if (watched == field_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Down on the numeric pad carries KeypadModifier and would otherwise match neither case.
    // Ctrl+Down and Shift+Down still go to the field.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Down, Alt+Down and F4 open the list, as they open a drop-down's.
    if ((key->key() == Qt::Key_Down && (mods == Qt::NoModifier || mods == Qt::AltModifier)) ||
        (key->key() == Qt::Key_F4 && mods == Qt::NoModifier)) {
      ShowHistoryMenu();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void TSearchHistoryController::FillMenu() {
  // Deletes the old items along with their connections, so no item is left holding an index into
  // an earlier list.
  menu_->clear();
  if (history_.empty()) {
    menu_->addAction(tr("No earlier searches"))->setEnabled(false);
  }
  for (size_t i = 0; i < history_.size(); ++i) {
    const TSearchHistoryEntry& entry = history_[i];
    const QString type = page_.CB_SearchType->itemText(entry.type);
    const QString directory = Qs(entry.directory);
    QString detail = type;
    if (!directory.isEmpty())
      detail += QStringLiteral(", ") + Elided(directory, kMenuDirectoryChars, Qt::ElideMiddle);
    // Cutting comes before MenuText doubles "&", so a pair is not split and the limit counts the
    // characters shown. Both halves lose their own tabs first, which leaves the joining tab as the
    // only column break.
    QAction* item =
        menu_->addAction(MenuText(Elided(Qs(entry.keywords), kMenuTextChars, Qt::ElideRight)) +
                         QLatin1Char('\t') + MenuText(detail));
    item->setToolTip(directory.isEmpty() ? type : type + QLatin1Char('\n') + directory);
    const int index = static_cast<int>(i);
    connect(item, &QAction::triggered, this, [this, index] { ApplyEntry(index); });
  }
  menu_->addSeparator();
  QAction* clear = Named(menu_->addAction(tr("Clear history")), "MNU_ClearHistory");
  clear->setEnabled(!history_.empty());
  ConnectHandler(host_, clear, &QAction::triggered, this, [this] { MNU_ClearHistoryClick(); });
}

void TSearchHistoryController::HistoryChanged() {
  QStringList keywords;
  for (const TSearchHistoryEntry& entry : history_) keywords << Qs(entry.keywords);
  keywords_->setStringList(keywords);
}

void TSearchHistoryController::Store() {
  // The file is loaded afresh for each write, so the document Read was given is not needed again
  // and cannot overwrite newer contents. Exceptions go to the caller.
  TIniDocument ini = TIniDocument::Load(Std(host_.SettingsFile()));
  WriteSearchHistory(ini, history_);
  ini.Commit();
}

}  // namespace tevra
