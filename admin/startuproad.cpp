#include "startuproad.h"

#include "activateprevinstance.h"

namespace quillon {

StartupRoad::StartupRoad(const Installation& inst, AppPort& port, clsLog& log,
                         MainWindowOpener openMain, InstanceChannel* channel, BookLock* bookLock,
                         QObject* parent)
    : QObject(parent),
      inst_(inst),
      port_(port),
      log_(log),
      openMain_(std::move(openMain)),
      channel_(channel),
      bookLock_(bookLock) {}

StartupRoad::~StartupRoad() {
  // The QPointers turn null when a window has already been deleted, so these deletes cannot hit it
  // twice.
  delete splash_;
  delete login_;
}

void StartupRoad::present(QWidget* w) {
  if (channel_) channel_->setWindow(w);
  w->show();
  w->raise();
  w->activateWindow();
}

void StartupRoad::start() {
  splash_ = new frmSplash(port_);
  connect(splash_, &frmSplash::agreed, this, &StartupRoad::showLogin);
  connect(splash_, &frmSplash::refused, this, [this] { emit finished(0); });
  present(splash_);
}

void StartupRoad::showLogin() {
  if (splash_) splash_->deleteLater();
  login_ = new frmLogin(inst_, port_, log_, bookLock_);
  if (!login_->Load()) {
    emit finished(1);
    return;
  }
  connect(login_, &frmLogin::loggedIn, this, &StartupRoad::openMain);
  connect(login_, &frmLogin::cancelled, this, [this] { emit finished(0); });
  present(login_);
}

void StartupRoad::openMain(const QString& userName) {
  if (login_) login_->deleteLater();
  if (channel_) channel_->setWindow(nullptr);
  if (!openMain_ || !openMain_(userName.toStdString())) emit finished(1);
}

}  // namespace quillon
