// QUILLON2007: builds the program's objects and starts it: the single-instance step, the
// disclaimer, the login, then the main window.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "activateprevinstance.h"
#include "applaunchers.h"
#include "booklock.h"
#include "clslog.h"
#include "frmmdi.h"
#include "installation.h"
#include "qtappport.h"
#include "signalend.h"
#include "spanfiles.h"
#include "startuproad.h"

namespace {

// A reason not to start, said on the terminal and in a box.
int refuseToStart(const std::string& text) {
  std::fprintf(stderr, "QUILLON2007: %s\n", text.c_str());
  QMessageBox::critical(nullptr, "QUILLON2007", QString::fromStdString(text));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillon;
  // Everything the program creates (installation folder, locks, log, exports) holds the user's
  // book or leads to it and is the owner's alone: set before the first file is made.
  ::umask(077);
  QApplication app(argc, argv);
  QApplication::setApplicationName("QUILLON2007");
  QApplication::setApplicationVersion("1.0.0");
  QApplication::setOrganizationName("Tarnwell");
  // Between the disclaimer and the login no window is shown; the road ends the program itself.
  app.setQuitOnLastWindowClosed(false);

  const Installation inst = Installation::fromEnvironment();
  std::error_code ec;
  std::filesystem::create_directories(inst.home, ec);
  std::filesystem::create_directories(inst.outputsFolder, ec);
  // An installation that someone else can change is not the user's book.
  if (const auto why = UnsafeInstallationReason(inst)) return refuseToStart(*why);

  // A second copy brings the running one forward and ends before anything else happens.
  InstanceChannel channel(InstanceChannelName(inst.home));
  if (!channel.claim() && ActivatePrevInstance(channel.name())) return 0;
  // Whatever path or channel it came by, no second process opens a book that one has open.
  std::filesystem::create_directories(
      std::filesystem::path(inst.databasePath).parent_path().string(), ec);
  // The lock is on the database file as well as beside it, so that a second installation whose
  // database is a link to this one's file is kept out too. It outlives every connection of the
  // run: the login's (the road's) and the main window's are closed before it ends.
  BookLock bookLock(inst.databasePath);
  auto bookHeld = [&] {
    if (bookLock.tryLock()) return true;
    refuseToStart(bookLock.refusal());
    return false;
  };
  if (!bookHeld()) return 1;

  // The log of the windows before the main window, which keeps its own.
  clsLog startLog(inst.home);
  startLog.FileName(inst.logPath);
  // A book copied in with everyone's read rights is made the user's alone.
  const BookPrivacy privacy = MakeBookPrivate(inst);
  if (privacy.refusal) return refuseToStart(*privacy.refusal);
  if (!privacy.changed.empty()) {
    std::string list;
    for (const std::string& c : privacy.changed) list += (list.empty() ? "" : ", ") + c;
    startLog.LogStamped("Made readable by its owner only : " + list);
  }

  // The SPAN run's calculator: the stand-in shipped beside the program, unless one is there.
  PlaceSpanCalculator(inst.home,
                      (QCoreApplication::applicationDirPath() + "/spancalc").toStdString());
  QtAppPort port;
  // Before the main window: the windows it opens go with it, before the launchers do.
  AppWindowLaunchers launchers;
  std::unique_ptr<frmMDI> mdi;
  // A signal ends the program at once wherever events are pumped: a running calculator is
  // ended, an open unit of work rolled back and the book closed, nothing asked or saved.
  SignalEnd signalEnd([&mdi] {
    if (mdi && mdi->hasState()) mdi->EndAtOnce();
  });

  StartupRoad road(
      inst, port, startLog,
      [&](const std::string& userName) {
        // The login held the book by its file before it first opened it, a book it made too.
        if (!bookHeld()) return false;
        mdi = std::make_unique<frmMDI>(inst, launchers);
        mdi->setUserName(userName);
        channel.setWindow(mdi.get());
        if (!mdi->Load()) return false;
        launchers.attach(mdi->context());
        return true;
      },
      &channel, &bookLock);
  QObject::connect(&road, &StartupRoad::finished, &app,
                   [](int code) { QCoreApplication::exit(code); });
  road.start();
  const int code = app.exec();
  mdi.reset();
  return code;
}
