#pragma once

#include <QDialog>
#include <QStringList>

#include "shellcontext.h"

class QListWidget;

namespace quillon {

// "Tarnwell Keyboard ShortCuts": the sheet windows' keys, one line each.
class frmShortCuts : public QDialog {
  Q_OBJECT

 public:
  explicit frmShortCuts(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmShortCuts() override;

  // The list's lines: the key, a TAB and its meaning (some with the function key after TABs).
  static const QStringList& lines();

  QListWidget* List1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  ShellContext& ctx_;
};

}  // namespace quillon
