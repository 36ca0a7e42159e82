#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "rowset.h"
#include "shellcontext.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace quillon {

class FlexGrid;

// The sheet list: one row per sheet of the working copy TempSheetList. Its current cell names the
// sheet the other commands act on. Its load builds the working copies from the saved tables.
class Form1 : public QWidget {
  Q_OBJECT

 public:
  // The main window's height at start-up, in twips.
  static constexpr int kMainHeightTwips = 10650;

  explicit Form1(ShellContext& ctx, QWidget* parent = nullptr);
  ~Form1() override;

  // The sheet list among the main window's child windows, or nullptr.
  static Form1* find(MainWindowPort& main);

  // The window's load: column widths, the working copies, the first binding. False when it
  // failed; the failure is logged with "FORM1LOAD".
  bool Load();

  void RefreshFlexGrid();
  void ColorFlexGrid();
  void mnuOpen_Click();
  void DeleteSheet(const std::string& varDeleteSheet);

  // Menu commands.
  void mnuNew_Click();
  void mnuDelete_Click();
  void mnuBackup_Click();
  void mnuRestore_Click();
  void mnuAbout_Click();

  // Double-click and Enter on the grid: the selected sheet's window comes forward.
  void BringSheetForward();
  // The key released over the grid.
  void gridKeyUp(int key, Qt::KeyboardModifiers modifiers);

  // The layout keys, shared with the sheet windows. F11: hides the list when it is shown (every
  // sheet window moves to the top) or shows it again (the sheet windows move below it), and sets
  // the main window's height; nothing while no sheet window is open. Returns true when it acted.
  // `toggle`, when given, is the caller's F12 toggle: False after hiding, True after showing.
  bool LayoutF11(std::optional<bool>* toggle = nullptr);
  // F12 while the list is shown: nearly the whole main window (toggle False or unset) or its
  // saved height (toggle True); the toggle flips and the list takes the focus.
  void LayoutF12(std::optional<bool>& toggle);
  // Ctrl+S of a sheet window: the list is shown when hidden, then takes the focus.
  void ShowAndFocus();

  FlexGrid& grid() { return *grid_; }
  // The menu bar entries the main window shows while this window is the active child.
  QList<QAction*> menuActions() const { return menuActions_; }
  QMdiSubWindow* subWindow() const;
  bool listShown() const;
  // The list's height (its frame in the main window), in pixels.
  int listHeight() const;
  void setListHeight(int pixels);

  // Height at the end of the load, in twips.
  int Form1_Height = 0;
  // Ends the program (the main window sets it).
  std::function<void()> endProgram;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void fillWindowMenu();
  bool selectedIsSheetCell() const;
  void moveSheetWindowsTop(int pixels);
  void focusList();
  void widenToContents();
  // A cell's text as the list shows it.
  static QString listText(const std::string& text, int column);

  ShellContext& ctx_;
  FlexGrid* grid_ = nullptr;
  QMenu* mnuBackupRestore_ = nullptr;
  QMenu* mnuWindow_ = nullptr;
  QList<QAction*> menuActions_;
  std::optional<bool> toggle_ = false;
  // The width of each cell's text as last measured, by row and column: a refresh measures only
  // the texts that changed.
  std::vector<QString> measuredTexts_;
  std::vector<int> measuredWidths_;
  QFont measuredFont_;
  // The last read of the sheet list, its texts as shown, and where the data stood when it was
  // read: a refresh with nothing written since (a sheet window's refresh asks twice in a row)
  // shows the same rows and reuses the read.
  std::optional<ChangeStamp> listStamp_;
  RowSet listRows_;
  std::vector<QString> listTexts_;
  // The grid model's revision just after the texts of the last read were set into it: while both
  // stand, the grid shows those texts and nothing is set again.
  std::optional<quint64> filledRevision_;
  // What the column widths were last fitted to: the model's revision, the font and the widths
  // (-1 for a hidden column) as the fit left them. While all three stand, a fit changes nothing.
  struct FittedWidths {
    quint64 revision = 0;
    QFont font;
    std::vector<int> widths;
  };
  std::optional<FittedWidths> fitted_;
  std::vector<int> columnWidths() const;
};

// Closes a child window of the main window (its frame in the main window when it has one).
void closeChildWindow(QWidget* window);
// The frame of a child window in the main window, or nullptr.
QMdiSubWindow* childFrame(QWidget* window);
// Fills a "&Window" menu with the main window's open child windows; choosing one activates it.
void fillWindowListMenu(QMenu* menu, QMdiArea* area);

}  // namespace quillon
