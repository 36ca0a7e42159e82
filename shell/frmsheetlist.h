#pragma once

#include <QList>
#include <QWidget>
#include <string>

#include "ports.h"
#include "shellcontext.h"

class QMenu;
class QCloseEvent;

namespace quillon {

// One open sheet: its strike grid with the Greeks, the totals, the input boxes and the menu the
// main window shows while this window is the active child.
class frmSheetList : public QWidget, public SheetWindow {
  Q_OBJECT

 public:
  explicit frmSheetList(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmSheetList() override;

  // The window's load: counts itself in, takes its slot as tag, its caption is the sheet key.
  void Load(const std::string& sheetKey, int slot);
  int slot() const { return tag_; }
  QList<QMenu*> menus() const { return menus_; }

  void Load_Click();
  void RefreshFlexGrids() override;
  void RefreshMainForm();
  void RefreshTempSheet();
  void txtMarket_LostFocus();

  // SheetWindow
  std::string caption() const override { return caption_; }
  std::string boxText(const std::string& box) const override;
  void setBoxText(const std::string& box, const std::string& text) override;
  void setTradeFolders(const std::string& folder0, const std::string& folder1) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ShellContext& ctx_;
  int tag_ = 0;
  std::string caption_;
  QList<QMenu*> menus_;
};

}  // namespace quillon
