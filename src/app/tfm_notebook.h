// TNotebook: the main window's two-page notebook. Its pages are switched by commands, never
// by tabs, so the hidden tab bar takes no room in the sizes the window asks for.
#pragma once

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace tevra {

class TNotebook : public QTabWidget {
  Q_OBJECT
 public:
  explicit TNotebook(QWidget* parent = nullptr) : QTabWidget(parent) {
    tabBar()->hide();
    setDocumentMode(true);
  }
  QSize minimumSizeHint() const override { return Pages()->minimumSizeHint(); }
  QSize sizeHint() const override { return Pages()->sizeHint(); }

 private:
  const QWidget* Pages() const { return findChild<QStackedWidget*>(); }
};

}  // namespace tevra
