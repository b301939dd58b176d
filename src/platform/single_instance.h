// One running TEVRA per user: the first start listens on a per-user local socket; a later start
// hands its argument to it and ends. The channel is user-only (a socket in the user's runtime
// directory, created with user-only access), and the argument travels in the message itself.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QLocalServer;

namespace tevra {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // `name` as from DefaultName(); a relative name is placed in the user's runtime directory.
  explicit TSingleInstance(const QString& name = DefaultName(), QObject* parent = nullptr);
  ~TSingleInstance() override;

  // TEVRA_INSTANCE_NAME when set (tests use their own), else "tevra-instance".
  static QString DefaultName();
  const QString& ServerName() const { return server_name_; }

  // Second start: sends `location` (none: only raise) to the running instance. True when an
  // instance was reached.
  bool SendToRunning(const std::optional<QString>& location, int timeout_ms = 5000);
  // First start: listens for later starts. A socket left behind by a crashed instance is
  // replaced. False when listening is impossible (the program then runs without hand-off).
  bool Listen();
  // Stops listening; the socket goes.
  void Close();

 signals:
  // A later start asked to be shown; `location` holds its argument when it had one.
  void Received(const std::optional<QString>& location);

 private:
  void OnNewConnection();

  QString server_name_;
  QLocalServer* server_ = nullptr;
};

// The argument as handed over: made absolute (against `current_dir`) when it names an existing
// relative path; otherwise unchanged.
QString HandoffArgument(const QString& argument, const QString& current_dir);

}  // namespace tevra
