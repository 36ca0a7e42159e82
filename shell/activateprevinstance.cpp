#include "activateprevinstance.h"

#include <QApplication>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace quillon {
namespace {

constexpr char kRequest[] = "ACTIVATE\n";

}  // namespace

QString InstanceChannelName(const std::string& installFolder) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  const QString home = QFileInfo(QString::fromStdString(installFolder)).absoluteFilePath();
  const QByteArray digest =
      QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QDir(folder).filePath("quillon2007-" + QString::fromLatin1(digest));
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
  QLocalSocket socket;
  socket.connectToServer(channel);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kRequest);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

}  // namespace quillon
