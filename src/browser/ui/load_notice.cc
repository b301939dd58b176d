#include "browser/ui/load_notice.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLocale>

#include "browser/load_time.h"
#include "platform/host.h"

namespace tevra {

TLoadNotice::TLoadNotice(THost& host, QObject* parent) : QObject(parent), host_(host) {
  timer_.setSingleShot(true);
  timer_.setInterval(static_cast<int>(kLongLoadMs));
  connect(&timer_, &QTimer::timeout, this, [this] { Show(false); });
}

TLoadNotice::~TLoadNotice() {
  if (shown_) QApplication::restoreOverrideCursor();
}

QString TLoadNotice::Text(const QString& file, qint64 bytes) {
  return tr("Loading %1 (%2)...")
      .arg(QFileInfo(file).fileName(),
           QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
}

void TLoadNotice::Loading(const QString& file, qint64 bytes) {
  End();
  if (file.isEmpty()) return;
  text_ = Text(file, bytes);
  timer_.start();
}

void TLoadNotice::ShowNow() {
  Show(true);
}

void TLoadNotice::Show(bool paint_now) {
  timer_.stop();
  if (text_.isEmpty()) return;
  host_.SetStatusText(text_);
  if (!shown_) QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  shown_ = true;
  // The window's thread is about to be busy: no paint event would come before the load ends.
  if (paint_now) host_.RepaintStatus();
}

void TLoadNotice::End() {
  timer_.stop();
  if (shown_) {
    QApplication::restoreOverrideCursor();
    // Unless something newer (a link's address, a message) took the status line meanwhile.
    if (host_.StatusText() == text_) host_.SetStatusText(QString());
  }
  shown_ = false;
  text_.clear();
}

}  // namespace tevra
