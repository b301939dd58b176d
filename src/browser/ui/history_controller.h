// Back, Next and the History menu over the document view's history of ten documents: keeps the
// buttons, the menu entries, the window caption and the location line in step with the view,
// and moves in the history. Going back or forward into another folder refreshes the document,
// which makes its folder the current directory.
#pragma once

#include <QObject>
#include <functional>

#include "browser/ui/browser_widgets.h"

namespace tevra {

class THost;

class THistoryController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHistoryMaxCount = 10;

  // `refresh` is the location commands' Refresh (BT_ReLoadClick).
  THistoryController(THost& host, const TBrowserWidgets& widgets, std::function<void()> refresh,
                     QObject* parent = nullptr);

  // Sets the view's history size and installs the handlers on the view's history event, the six
  // Back and Forward controls and the opening of PopupMenu1, each guarded by the host. The
  // window, which makes the HistoryItems later, connects them to HistoryClick itself.
  void Bind();

  void HTMLViewer1HistoryChange();
  // `tag`: the index of the chosen item of HistoryItems.
  void HistoryClick(int tag);
  // Back for POP_Back, MNU_Back and BT_Prev; forward for any other sender.
  void POP_BackClick(QObject* sender);
  void PopupMenu1Popup();

 private:
  THost& host_;
  const TBrowserWidgets& widgets_;  // the window's set, filled in as its widgets are made
  std::function<void()> refresh_;
};

}  // namespace tevra
