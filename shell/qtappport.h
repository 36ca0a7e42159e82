#pragma once

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

#include "ports.h"

class QLabel;
class QWidget;

namespace quillon {

// The desktop's application port: message boxes over the window that asks (the program's window
// the user works in, which keeps the focus and stays in front after the box; titled "QUILLON2007"
// when the caller gives no title), the two panels of the main window's status bar, the wait cursor
// and the event pump.
class QtAppPort : public AppPort {
 public:
  static constexpr const char* kAppTitle = "QUILLON2007";

  explicit QtAppPort(QWidget* dialogParent = nullptr);
  ~QtAppPort() override;

  void setDialogParent(QWidget* parent);
  // The labels of status panels 1 and 2.
  void setPanels(QLabel* panel1, QLabel* panel2);

  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                   MsgIcon icon = MsgIcon::None, const std::string& title = "") override;
  void setStatusText(int panel, const std::string& text) override;
  std::string statusText(int panel) const override;
  void setBusyPointer(bool busy) override;
  void DoEvents() override;

  bool busy() const { return busy_; }
  // The window a message box is shown over: the window the focus was just given back to (after a
  // box or a file dialog, until the window system has made it active); else the program's active
  // window; while none is, the window that was active last and is still shown; else the dialog
  // parent.
  QWidget* boxOwner() const;

 private:
  void noteActiveWindow();

  QPointer<QWidget> parent_;
  // The program's windows in the order they were last active, the latest last.
  std::vector<QPointer<QWidget>> worked_;
  // The context of the connection that notes them.
  QObject watch_;
  // Takes the marks of FocusBack off the windows at the user's next key or mouse button.
  class InputWatch : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override;
  };
  InputWatch input_;
  QPointer<QLabel> panel1_;
  QPointer<QLabel> panel2_;
  bool busy_ = false;
};

// A message's text as a dialog shows it: the carriage returns the program's messages use for
// line breaks become line breaks.
std::string messageDisplayText(const std::string& text);

}  // namespace quillon
