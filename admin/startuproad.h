#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "clslog.h"
#include "frmlogin.h"
#include "frmsplash.h"
#include "installation.h"
#include "ports.h"

namespace quillon {

class BookLock;
class InstanceChannel;

// The program's way in: the disclaimer, then the login, then the main window. Each window
// hands over to the next; a refusal, a cancelled login or a failed start ends the program with
// `finished`.
class StartupRoad : public QObject {
  Q_OBJECT

 public:
  // Builds, loads and shows the main window for the user who logged in (the login's user name
  // box text as typed). False when its start-up failed: the program ends.
  using MainWindowOpener = std::function<bool(const std::string& userName)>;

  // `channel`, when given, is told which window to bring forward for a later copy. `bookLock`,
  // when given, is handed to the login, whose connection is the first to open the book.
  StartupRoad(const Installation& inst, AppPort& port, clsLog& log, MainWindowOpener openMain,
              InstanceChannel* channel = nullptr, BookLock* bookLock = nullptr,
              QObject* parent = nullptr);
  ~StartupRoad() override;

  // Shows the disclaimer.
  void start();

  frmSplash* splash() const { return splash_; }
  frmLogin* login() const { return login_; }

 signals:
  // The program ends with this exit code: 0 after a refusal or a cancelled login, 1 when the
  // database could not be opened or the main window's start-up failed.
  void finished(int exitCode);

 private:
  void showLogin();
  void openMain(const QString& userName);
  void present(QWidget* w);

  Installation inst_;
  AppPort& port_;
  clsLog& log_;
  MainWindowOpener openMain_;
  InstanceChannel* channel_;
  BookLock* bookLock_;
  QPointer<frmSplash> splash_;
  QPointer<frmLogin> login_;
};

}  // namespace quillon
