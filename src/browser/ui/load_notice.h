// TLoadNotice: what the window shows while a document takes long to load: "Loading <name>
// (<size>)..." in the status line and the busy cursor, from 300 ms into the load (or at once
// when the view tells that the load will be long) until the document is shown, the load fails
// or is stopped. Fast loads show nothing.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace tevra {

class THost;

class TLoadNotice : public QObject {
  Q_OBJECT
 public:
  explicit TLoadNotice(THost& host, QObject* parent = nullptr);
  ~TLoadNotice() override;  // gives the cursor back when a load is still shown

  // A load of `file` (`bytes` long) begins; an empty `file` ends the load under way.
  void Loading(const QString& file, qint64 bytes);
  // The load under way will take long and the window is about to wait for it: shown now.
  void ShowNow();

  bool Shown() const { return shown_; }
  // "Loading <name> (<size>)...", the size as the locale writes data sizes ("1.2 MB").
  static QString Text(const QString& file, qint64 bytes);

 private:
  void Show(bool paint_now);
  void End();

  THost& host_;
  QTimer timer_;
  QString text_;  // of the load under way; empty when none
  bool shown_ = false;
};

}  // namespace tevra
