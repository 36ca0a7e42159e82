#include "qtappport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QWindow>

#include "ownedwindow.h"

namespace quillon {

QtAppPort::QtAppPort(QWidget* dialogParent) : parent_(dialogParent) {
  if (qGuiApp) {
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &watch_,
                     [this] { noteActiveWindow(); });
    qGuiApp->installEventFilter(&input_);
  }
  noteActiveWindow();
}

bool QtAppPort::InputWatch::eventFilter(QObject* watched, QEvent* event) {
  // The user acts: the window the focus went back to is no longer the one that asks.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) {
    FocusBackDone();
  }
  return QObject::eventFilter(watched, event);
}

QtAppPort::~QtAppPort() {
  if (busy_) QApplication::restoreOverrideCursor();
}

void QtAppPort::setDialogParent(QWidget* parent) { parent_ = parent; }

void QtAppPort::setPanels(QLabel* panel1, QLabel* panel2) {
  panel1_ = panel1;
  panel2_ = panel2;
}

std::string messageDisplayText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void QtAppPort::noteActiveWindow() {
  QWidget* active = QApplication::activeWindow();
  if (!active) return;
  FocusBackDone(active);
  std::erase_if(worked_, [active](const QPointer<QWidget>& w) { return !w || w == active; });
  worked_.emplace_back(active);
  // The boxes and file dialogs that were active went with their handlers; a few windows are
  // enough to find the one under them.
  constexpr std::size_t kKept = 16;
  if (worked_.size() > kKept) worked_.erase(worked_.begin());
}

QWidget* QtAppPort::boxOwner() const {
  // The window the user works in: the program's active window (a window over the main window, or
  // the main window itself). A box owned by another window hands the focus to that one when it
  // closes, and the window manager raises it over the window that asked the question.
  // After a box or a file dialog of a handler the window system may not have given the window
  // that asked the focus back yet (none is active, or another window for a moment): the handler's
  // next box belongs to that window all the same.
  if (QWidget* returning = WindowGettingFocusBack()) return returning;
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible()) {
    return active;
  }
  // None is active, as right after a file dialog has gone: the window that opened it was the
  // active one before it, and is the latest of the shown windows that were active.
  for (auto it = worked_.rbegin(); it != worked_.rend(); ++it) {
    if (*it && (*it)->isVisible() && !(*it)->isMinimized()) return it->data();
  }
  return parent_.data();
}

MsgAnswer QtAppPort::MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                            const std::string& title) {
  const QPointer<QWidget> owner = boxOwner();
  QMessageBox box(owner.data());
  box.setWindowTitle(QString::fromStdString(title.empty() ? std::string(kAppTitle) : title));
  box.setText(QString::fromStdString(messageDisplayText(text)));
  box.setTextFormat(Qt::PlainText);
  switch (icon) {
    case MsgIcon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MsgIcon::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  // The first button is the default, as the program's message boxes always had it; Esc answers
  // No or Cancel where the box has one.
  QMessageBox::StandardButtons set;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  QMessageBox::StandardButton escape = QMessageBox::Ok;
  switch (buttons) {
    case MsgButtons::OK:
      set = QMessageBox::Ok;
      break;
    case MsgButtons::OKCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      escape = QMessageBox::Cancel;
      break;
    case MsgButtons::YesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      first = QMessageBox::Yes;
      escape = QMessageBox::No;
      break;
    case MsgButtons::YesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      first = QMessageBox::Yes;
      escape = QMessageBox::Cancel;
      break;
    case MsgButtons::RetryCancel:
      set = QMessageBox::Retry | QMessageBox::Cancel;
      first = QMessageBox::Retry;
      escape = QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(set);
  // A short message still leaves room for the whole title beside the title bar's icon and
  // buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleRoom = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 160;
    grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.setDefaultButton(first);
  box.setEscapeButton(escape);
  // The wait cursor of a running command must not hide the pointer over the question.
  const bool wasBusy = busy_;
  if (wasBusy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int answer = box.exec();
  if (wasBusy) QApplication::restoreOverrideCursor();
  // The window that asked keeps the focus and stays in front (it may have gone meanwhile).
  FocusBack(owner.data());
  switch (answer) {
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Retry:
      return MsgAnswer::Retry;
    default:
      return MsgAnswer::OK;
  }
}

void QtAppPort::setStatusText(int panel, const std::string& text) {
  QLabel* label = panel == 1 ? panel1_.data() : panel == 2 ? panel2_.data() : nullptr;
  if (label) label->setText(QString::fromStdString(text));
}

std::string QtAppPort::statusText(int panel) const {
  const QLabel* label = panel == 1 ? panel1_.data() : panel == 2 ? panel2_.data() : nullptr;
  return label ? label->text().toStdString() : std::string();
}

void QtAppPort::setBusyPointer(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtAppPort::DoEvents() { QCoreApplication::processEvents(); }

}  // namespace quillon
