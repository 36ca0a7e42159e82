#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

class QLockFile;
class QWidget;

namespace quillon {

// The single-instance rule. The running copy holds a lock of the user's and the installation's
// and listens on a local channel of the same name; a second copy finds the lock taken, asks the
// running copy through the channel to bring its window forward, and ends before it opens the
// database. A copy that finds the lock taken but cannot reach the channel goes on starting.

// The channel of the running copy of this user on this installation: a path in a private folder
// of the user's (PrivateChannelFolder), named after the installation folder's resolved path.
// Empty when no private folder can be had.
QString InstanceChannelName(const std::string& installFolder);

// The running copy's side: the lock and the channel.
class InstanceChannel : public QObject {
  Q_OBJECT

 public:
  explicit InstanceChannel(QString name, QObject* parent = nullptr);
  ~InstanceChannel() override;

  // True when no other copy runs: this one now holds the lock and listens. False when another
  // copy holds the lock (the program is running already).
  bool claim();
  // The window brought forward when a later copy asks; the start-up road sets the one it shows.
  void setWindow(QWidget* window) { window_ = window; }
  const QString& name() const { return name_; }

 signals:
  // A later copy asked, and the window was brought forward.
  void activationRequested();

 private:
  void onNewConnection();
  void bringForward();

  QString name_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer server_;
  QPointer<QWidget> window_;
};

// The second copy's step: asks the copy on `channel` to bring its window forward. True when the
// request reached it (this copy must end now); false when there is no one to ask (start-up goes
// on). A channel outside a private folder of the user's, or served by another user, is not asked.
bool ActivatePrevInstance(const QString& channel, int timeoutMs = 3000);

}  // namespace quillon
