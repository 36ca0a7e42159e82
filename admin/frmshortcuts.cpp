#include "frmshortcuts.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "ownedwindow.h"
#include "tabstopdelegate.h"

namespace quillon {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList& frmShortCuts::lines() {
  // The keys F4 to F9 appear twice, beside their Alt key and on a line of their own; change both
  // together. Longer meanings take fewer TABs before the function key: one for F8, four for F5.
  static const QStringList all = {
      "Alt+N \t: Create a New Sheet",
      "Alt+D \t: Delete Current Sheet",
      "Alt+S \t: Save Current Sheet",
      "Alt+L \t: Load Trade File ( Common for Online/Offline )\t(F8)",
      "Alt+U \t: Unload Trade File \t\t\t\t(F9)",
      "Alt+F \t: Manual Trade in Future",
      "Alt+E \t: Manual Trade in Equity",
      "Alt+O \t: Manual Trade in Option",
      "Alt+C \t: Charges/Expenses settings",
      "Alt+G \t: Agrregate Delta Neutral/Greeks\t\t(F4)",
      "Alt+T \t: Trade Track\t\t\t\t(F5)",
      "Alt+R \t: Report of Current Sheet\t\t\t(F6)",
      "Alt+M \t: Simulation of current Sheet\t\t\t(F7)",
      "Alt+W \t: Window List of All Opened Sheets",
      "Alt+X \t: Exit Current Sheet",
      "Alt+H \t: Help Menu",
      "",
      "F11\t: Hide/Show SheetList Window",
      "F12\t: Maximize/Minimize SheetList Window",
      "F4\t: Agrregate Delta Neutral/Greeks",
      "F5\t: Trade Track",
      "F6\t: Report of Current Sheet",
      "F7\t: Simulation of current Sheet",
      "F8\t: Load Trade File ( Common for Online/Offline )",
      "F9\t: Unload Trade File",
      "",
      "Ctl+S\t: Goto SheetList",
      "Ctl+W\t: Lock WorkStation",
      "Ctl+Tab\t: Next Sheet",
  };
  return all;
}

frmShortCuts::frmShortCuts(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmShortCuts");
  setWindowTitle("Tarnwell Keyboard ShortCuts");
  SetUpOwnedWindow(*this);

  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  List1->addItems(lines());
  // TAB stops a little wider than the widest key, so the meanings line up in a column.
  const QFontMetrics metrics(List1->font());
  List1->setItemDelegate(new TabStopDelegate(metrics.horizontalAdvance("Ctl+Tab  "), List1));
  List1->installEventFilter(this);
  auto* all = new QVBoxLayout(this);
  all->addWidget(List1);
  resize(560, 470);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

frmShortCuts::~frmShortCuts() = default;

bool frmShortCuts::eventFilter(QObject* watched, QEvent* event) {
  // Esc closes the window whatever has the focus, the list included.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    // Consumed, so that neither the list nor the dialog handles the same Esc again.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Accepts without calling the QDialog version, which would go through reject().
void frmShortCuts::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
