#include "app/window_events.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <utility>

namespace tevra {

namespace {

// The system's choosers hand the focus back without the window losing its active role.
bool IsStandardChooser(const QObject* o) {
  return o->inherits("QFileDialog") || o->inherits("QColorDialog") || o->inherits("QFontDialog") ||
         o->inherits("QAbstractPrintDialog") || o->inherits("QPageSetupDialog") ||
         o->inherits("QPrintPreviewDialog");
}

}  // namespace

TWindowEvents::TWindowEvents(QWidget& window, TWindowEventTargets targets)
    : window_(window), targets_(std::move(targets)) {
  qApp->installEventFilter(this);
}

TWindowEvents::~TWindowEvents() {
  qApp->removeEventFilter(this);
}

void TWindowEvents::Shown() {
  if (activated_once_) return;
  QTimer::singleShot(0, this, [this] {
    // The bars get their first sizes only after the window's own first resize.
    targets_.first_shown();
    if (!activated_once_) targets_.activate();
  });
}

bool TWindowEvents::BeginActivation() {
  const bool first = !activated_once_;
  activated_once_ = true;
  return first;
}

void TWindowEvents::InstallIdleHandlers() {
  if (idle_installed_) return;
  idle_installed_ = true;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { targets_.idle(); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) targets_.app_active();
          });
}

// Closing one of the program's own dialogs or message boxes hands the focus back to the window
// (unless another of them is still open): that runs the activation sequence. Waiting for the
// window system to activate the window would miss it where nobody returns the focus.
void TWindowEvents::ScheduleActivation() {
  if (!activated_once_ || activation_pending_) return;
  activation_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    activation_pending_ = false;
    if (window_.isVisible() && QApplication::activeModalWidget() == nullptr) targets_.activate();
  });
}

bool TWindowEvents::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseMove:
      targets_.idle_timer->stop();
      break;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
        targets_.idle_timer->stop();
      break;
    }
    case QEvent::Wheel:
      if (static_cast<QWheelEvent*>(event)->angleDelta().y() != 0) targets_.idle_timer->stop();
      break;
    case QEvent::ContextMenu:
      // The document view (every frame it creates) and the location line share one pop-up menu.
      if (watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == targets_.location || w == targets_.view || targets_.view->isAncestorOf(w)) {
          targets_.popup->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
          return true;
        }
      }
      break;
    case QEvent::Hide:
      if (watched != &window_ && watched->isWidgetType()) {
        const auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && qobject_cast<const QDialog*>(w) && !IsStandardChooser(w))
          ScheduleActivation();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tevra
