#include "platform/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

#include "core/runtime_dir.h"
#include "platform/qt_text.h"

namespace tevra {

namespace {

constexpr quint32 kMagic = 0x54455652;  // "TEVR"
constexpr char kAck = 'K';

QString FullServerName(const QString& name) {
  if (QDir::isAbsolutePath(name)) return name;
  // Never a name in the shared temporary folder, where another user could listen first: the
  // runtime folder, else a private folder of this user's own. Without either, no channel.
  const std::string dir = PrivateRuntimeDir(DefaultRuntimePointer());
  if (dir.empty()) return QString();
  return QDir(Qs(dir)).filePath(name);
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), server_name_(FullServerName(name)) {}

TSingleInstance::~TSingleInstance() = default;

void TSingleInstance::Close() {
  if (server_) server_->close();
}

QString TSingleInstance::DefaultName() {
  const QString from_env = qEnvironmentVariable("TEVRA_INSTANCE_NAME");
  return from_env.isEmpty() ? QStringLiteral("tevra-instance") : from_env;
}

bool TSingleInstance::SendToRunning(const std::optional<QString>& location, int timeout_ms) {
  if (server_name_.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(server_name_);
  if (!socket.waitForConnected(timeout_ms)) return false;
  QByteArray message;
  {
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << location.has_value() << location.value_or(QString());
  }
  socket.write(message);
  socket.waitForBytesWritten(timeout_ms);
  // Waiting for the receipt keeps the message from being lost when this process ends at once.
  socket.waitForReadyRead(timeout_ms);
  socket.disconnectFromServer();
  return true;
}

bool TSingleInstance::Listen() {
  if (server_name_.isEmpty()) return false;
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
  }
  if (server_->listen(server_name_)) return true;
  if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
  // Nobody answered SendToRunning, so the socket file is a leftover.
  QLocalServer::removeServer(server_name_);
  return server_->listen(server_name_);
}

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      QDataStream in(socket);
      in.setVersion(QDataStream::Qt_6_0);
      in.startTransaction();
      quint32 magic = 0;
      bool has_location = false;
      QString location;
      in >> magic >> has_location >> location;
      if (!in.commitTransaction()) {
        if (socket->bytesAvailable() > (1 << 20)) socket->abort();  // not one of ours
        return;
      }
      socket->write(&kAck, 1);
      socket->flush();
      if (magic != kMagic) return;
      // Handled once this read handler has returned: what the hand-off opens may ask a
      // question, and the socket may go while the question waits.
      std::optional<QString> handed;
      if (has_location) handed = location;
      QMetaObject::invokeMethod(
          this, [this, handed] { emit Received(handed); }, Qt::QueuedConnection);
    });
  }
}

QString HandoffArgument(const QString& argument, const QString& current_dir) {
  if (argument.isEmpty() || QDir::isAbsolutePath(argument)) return argument;
  const QFileInfo info(QDir(current_dir), argument);
  if (!info.exists()) return argument;
  return QDir::cleanPath(info.absoluteFilePath());
}

}  // namespace tevra
