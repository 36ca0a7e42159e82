#include "activateprevinstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>
#include <filesystem>

#include "installation.h"

namespace quillon {
namespace {

constexpr char kRequest[] = "ACTIVATE\n";

// True when the other end of a connected local socket runs as this user.
bool peerIsThisUser(qintptr descriptor) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
    return false;
  }
  return cred.uid == ::geteuid();
}

}  // namespace

QString InstanceChannelName(const std::string& installFolder) {
  // One installation reached through two paths (a symbolic link) is one installation.
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(installFolder, ec);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  if (!ec) path = resolved;
  std::string home = path.lexically_normal().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const auto folder = PrivateChannelFolder(Installation::inFolder(home));
  if (!folder) return QString();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(home), QCryptographicHash::Sha256)
          .toHex()
          .left(16);
  return QDir(QString::fromStdString(*folder))
      .filePath("quillon2007-" + QString::fromLatin1(digest));
}

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {
  connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
}

InstanceChannel::~InstanceChannel() {
  server_.close();
  if (lock_) lock_->unlock();
}

bool InstanceChannel::claim() {
  // Without a private folder there is no channel; the lock beside the database still holds.
  if (name_.isEmpty()) return true;
  lock_ = std::make_unique<QLockFile>(name_ + ".lock");
  // Held for the whole run; only a lock whose process has died counts as left over.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  // A channel left behind by a copy that did not end properly.
  QLocalServer::removeServer(name_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(name_);
  return true;
}

void InstanceChannel::onNewConnection() {
  while (QLocalSocket* peer = server_.nextPendingConnection()) {
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (!peerIsThisUser(peer->socketDescriptor())) {
      peer->disconnectFromServer();
      continue;
    }
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
      const QByteArray request = peer->read(64);
      if (request.startsWith(QByteArray(kRequest).trimmed())) {
        bringForward();
        emit activationRequested();
      }
      peer->disconnectFromServer();
    });
  }
}

void InstanceChannel::bringForward() {
  QWidget* w = window_;
  if (w == nullptr || !w->isVisible()) w = QApplication::activeWindow();
  if (w == nullptr) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      const Qt::WindowType type = top->windowType();
      if (top->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
        w = top;
        break;
      }
    }
  }
  if (w == nullptr) return;
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->show();
  w->raise();
  w->activateWindow();
}

bool ActivatePrevInstance(const QString& channel, int timeoutMs) {
  // Only a channel in a folder of this user's alone, served by a process of this user, is the
  // running copy: anything else may be someone else's listener.
  if (channel.isEmpty() || !IsPrivateFolder(QFileInfo(channel).path().toStdString())) return false;
  QLocalSocket socket;
  socket.connectToServer(channel);
  if (!socket.waitForConnected(timeoutMs)) return false;
  if (!peerIsThisUser(socket.socketDescriptor())) return false;
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

}  // namespace quillon
