/*
 * Keeps the history controls in step with the document view and turns clicks on them into moves in
 * its history. Bind installs the handlers; from then on the view's history event redraws buttons,
 * menu entries, caption and location line. The commands run the other way: they move the view
 * first, then rewrite the location line from it. No copy of the history is kept here, so the
 * handlers ask the view afresh.
 */
#include "browser/ui/history_controller.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <string>

#include "core/routines.h"
#include "platform/host.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

namespace {

// A menu caption shows "&" as a shortcut marker; a path's own "&" must stay visible.
QString MenuCaption(const QString& text) {
  QString caption = text;
  // "C&A.htm" becomes "C&&A.htm", which the menu draws as "C&A.htm".
  caption.replace(QLatin1Char('&'), QLatin1String("&&"));
  return caption;
}

std::string DirectoryOf(const QString& file) {
  return DirectoryPart(file.toStdString());
}

}  // namespace

THistoryController::THistoryController(THost& host, const TBrowserWidgets& widgets,
                                       std::function<void()> refresh, QObject* parent)
    : QObject(parent), host_(host), widgets_(widgets), refresh_(std::move(refresh)) {}

void THistoryController::Bind() {
  TFrameViewer* viewer = widgets_.HTMLViewer1;
  viewer->SetHistoryMaxCount(kHistoryMaxCount);
  viewer->OnHistoryChange = [this] { host_.Guarded([&] { HTMLViewer1HistoryChange(); }); };

  // Each handler captures its own control, because POP_BackClick tells the direction by comparing
  // that pointer.
  auto back_or_forward = [this](QObject* sender) {
    return [this, sender] { host_.Guarded([&] { POP_BackClick(sender); }); };
  };
  // Null controls are skipped once, here; one created after Bind would stay unconnected.
  for (QToolButton* button : {widgets_.BT_Prev, widgets_.BT_Next})
    if (button) connect(button, &QAbstractButton::clicked, this, back_or_forward(button));
  for (QAction* action :
       {widgets_.MNU_Back, widgets_.MNU_Forward, widgets_.POP_Back, widgets_.POP_Forward})
    if (action) connect(action, &QAction::triggered, this, back_or_forward(action));

  if (widgets_.PopupMenu1)
    connect(widgets_.PopupMenu1, &QMenu::aboutToShow, this,
            [this] { host_.Guarded([&] { PopupMenu1Popup(); }); });
}

void THistoryController::HTMLViewer1HistoryChange() {
  const TFrameViewer& viewer = *widgets_.HTMLViewer1;
  const QStringList history = viewer.History();
  const int count = static_cast<int>(history.size());
  const int index = viewer.HistoryIndex();

  // Frames included: what Back and Next can actually do.
  widgets_.BT_Next->setEnabled(viewer.FwdButtonEnabled());
  widgets_.BT_Prev->setEnabled(viewer.BackButtonEnabled());
  if (widgets_.HistoryMenuItem)
    widgets_.HistoryMenuItem->setVisible(count >= 1 && widgets_.MNU_MenuBar &&
                                         widgets_.MNU_MenuBar->isChecked());
  // The items are fixed slots that get reused: with 3 entries and 10 items, 0 to 2 are filled and
  // shown and 3 to 9 hidden. Entries beyond the last item are not listed.
  for (int i = 0; i < static_cast<int>(widgets_.HistoryItems.size()); ++i) {
    QAction* item = widgets_.HistoryItems[i];
    if (!item) continue;
    if (i < count) {
      item->setText(MenuCaption(history[i]));
      // Only the current entry carries a mark; the others show none, not an empty box.
      item->setCheckable(i == index);
      // Comes after setCheckable, since a mark needs a checkable action.
      item->setChecked(i == index);
      item->setVisible(true);
    } else {
      item->setVisible(false);
    }
  }

  const QString title = viewer.DocumentTitle();
  host_.SetCaption(host_.ApplicationTitle() + QStringLiteral(" - ") +
                   (IsBlank(title.toStdString()) ? viewer.CurrentFile() : title));
  widgets_.ED_Location->setText(host_.LocationText(viewer.CurrentFile()));
}

void THistoryController::HistoryClick(int tag) {
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  viewer.SetHistoryIndex(tag);
  const QStringList history = viewer.History();
  // A tag outside the list leaves the location line as it was.
  if (tag >= 0 && tag < history.size())
    widgets_.ED_Location->setText(host_.LocationText(history[tag]));
}

void THistoryController::POP_BackClick(QObject* sender) {
  TFrameViewer& viewer = *widgets_.HTMLViewer1;
  host_.ShowPage(0);
  // Must be read before the move, which changes CurrentFile.
  const std::string before = DirectoryOf(viewer.CurrentFile());
  // A null sender counts as forward.
  const bool back =
      sender != nullptr &&
      (sender == widgets_.POP_Back || sender == widgets_.MNU_Back || sender == widgets_.BT_Prev);
  if (back)
    viewer.GoBack();
  else
    viewer.GoFwd();
  const std::string after = DirectoryOf(viewer.CurrentFile());
  widgets_.ED_Location->setText(host_.LocationText(viewer.CurrentFile()));
  // Going from /docs/a.htm to /img/b.htm refreshes, to /docs/b.htm does not. An empty earlier
  // directory never triggers a refresh.
  if (before != after && IsSet(before) && refresh_) refresh_();
  if (QWidget* active = viewer.ActiveViewer()) active->setFocus();
}

// HTMLViewer1HistoryChange does not touch these two entries, so their state is fetched each time
// the menu opens.
void THistoryController::PopupMenu1Popup() {
  const TFrameViewer& viewer = *widgets_.HTMLViewer1;
  widgets_.POP_Back->setEnabled(viewer.BackButtonEnabled());
  widgets_.POP_Forward->setEnabled(viewer.FwdButtonEnabled());
}

}  // namespace tevra
