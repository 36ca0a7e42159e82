#pragma once

#include <QList>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ports.h"
#include "rowset.h"
#include "sheettotals.h"
#include "shellcontext.h"
#include "strikegridmodel.h"
#include "tradeloader.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QFileSystemModel;
class QLineEdit;
class QListView;
class QMenu;
class QTableView;

namespace quillon {

class StrikeGridModel;

// One open sheet: its strike grid with the Greeks, the totals, the four input boxes and the menu
// the main window shows while this window is the active child.
//
// The text boxes are the display and at once the working storage of the valuation and the
// totals: each result is written into its box as text and later steps read it back from there.
class frmSheetList : public QWidget, public SheetWindow {
  Q_OBJECT

 public:
  explicit frmSheetList(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmSheetList() override;

  // The window's load: counts itself in, takes its registry slot as its tag and the sheet key as
  // its caption, and opens the sheet. The opener shows the window. A window that was closed may be
  // loaded again, in the same slot or another one.
  void Load(const std::string& sheetKey, int slot);
  // The registry slot (the window's Tag).
  int slot() const { return tag_; }
  // The entries of the window's main menu, in menu order. Entries that are commands by themselves
  // ("&New", "&Save", ...) are menus without items that run their command when they open.
  QList<QMenu*> menus() const { return menus_; }
  // The same entries as actions for a menu bar: submenus as their menu actions, commands as
  // actions that run the command when triggered.
  QList<QAction*> menuActions() const { return menuActions_; }

  // Trade-file loads.
  void Load_Click();
  // The timed load's tick: Load_Click as the timer does it (LoadKind::Timed).
  void timedLoad();
  void mnuLoadTradeFile_Click();
  void TradeLoadSheetText(const std::string& strFile);

  // Opening, valuation and totals.
  void OpenSheet();
  void RefreshFlexGrids() override;
  void RefreshMainForm() override;
  void RefreshTempSheet() override;

  // The input boxes' apply procedures.
  void txtMarket_LostFocus() override;
  void txtDays_LostFocus();
  void txtCallIV_LostFocus();
  void txtPutIV_LostFocus();

  // Grid view, colours and the trade-file sources.
  void CheckMiniMax();
  // The colours of the grid's rows before they are shown: every row, or the open rows only.
  using GridRows = std::vector<std::vector<StrikeGridModel::Cell>>;
  void ColorTempSheet(GridRows& rows);
  void TempColorTempSheet(GridRows& rows);
  void ColorTextBoxes();
  void CheckOnline();

  // The launchers of the manual trade dialog.
  void Option_Click();
  void Future_Click();
  void Equity_Click();

  // SheetWindow
  std::string caption() const override { return caption_; }
  std::string boxText(const std::string& box) const override;
  void setBoxText(const std::string& box, const std::string& text) override;
  void setAggregateBox(AggregateBox box, const std::string& text) override;
  void setTradeFolders(const std::string& folder0, const std::string& folder1) override;
  // Paints the window at once.
  void repaint() override { QWidget::repaint(); }

  // Named controls, for the windows that read them and for tests.
  QLineEdit* box(const std::string& name) const;
  QTableView* MSHFlexGrid1 = nullptr;
  StrikeGridModel* gridModel() const { return grid_; }
  QCheckBox* chkOnline = nullptr;
  QCheckBox* chkMiniMax = nullptr;
  std::array<QCheckBox*, 2> chkLoad{};
  std::array<QListView*, 2> fileLoad{};
  std::array<QFileSystemModel*, 2> fileLoadModel{};
  // The folders that the two file lists show.
  std::string tradeFolder(int index) const override { return folders_[static_cast<size_t>(index)]; }
  // The file selected in a file list; empty when none is.
  std::string selectedTradeFile(int index) const;
  // The F12 toggle of this window: unset at load.
  const std::optional<bool>& sheetListToggle() const { return toggle_; }

  // Asks for the file of "Load Trade File"; nothing on Cancel. Tests replace the dialog.
  std::function<std::optional<std::string>()> chooseTradeFile;

  std::string varLoadDate;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class InputBox { Market, Days, CallIV, PutIV };

  void buildControls();
  void buildMenus();
  void loadTradeFiles(LoadKind kind);
  void resetForLoad();
  void applyColumnWidths();
  void applyInput(InputBox which);
  void storeInputs();
  // The key table; true for a key of the table (whether or not it had anything to do).
  bool handleKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void handleGridKeyUp(int key);
  static QString cellTextOf(const CellValue& stored, size_t column);
  void colourRows(GridRows& rows, bool openRowsView);
  void setBoxColour(QLineEdit* box, const QColor& colour);
  void colourBySign(QLineEdit* box);
  void colourPair(QLineEdit* units, QLineEdit* price);
  void reportFailure(const std::string& tag, const std::exception_ptr& error);
  void showWindow(WindowId id);
  void runTrapped(const char* tag, const std::function<void()>& f);
  void fillWindowMenu(QMenu* menu);
  std::string sheetKey() const;
  double value(QLineEdit* box) const;
  void setText(QLineEdit* box, const std::string& text);
  bool isIndexSheet() const;

  ShellContext& ctx_;
  int tag_ = 0;
  std::string caption_;
  QList<QMenu*> menus_;
  QList<QAction*> menuActions_;
  std::map<std::string, QLineEdit*> boxes_;
  std::map<QLineEdit*, QRgb> boxColours_;
  StrikeGridModel* grid_ = nullptr;
  // The stored rows the grid shows, and whether they are the open rows only.
  RowSet shown_;
  bool shownOpenRows_ = false;
  std::array<std::string, 2> folders_;
  std::optional<bool> toggle_;
  std::string lastFailure_;
  // While RefreshFlexGrids values the sheet with the totals right after: the strike rows' delta-
  // neutral quantities are written with the legs, and what was written is kept for the totals.
  bool totalsFollow_ = false;
  std::optional<DeltaNeutralAhead> dnAhead_;

  // Valuation inputs of the sheet, read when it was opened.
  double varIntRate = 0;
  double varDivYield = 0;
  // Values last applied through the input boxes.
  double varLastMarket = 0;
  double varLastDays = 0;
  double varLastCallIV = 0;
  double varLastPutIV = 0;

 public:
  // The boxes by their names.
  QLineEdit *txtSymbol = nullptr, *txtToday = nullptr, *txtExpiry = nullptr, *txtMarket = nullptr,
            *txtDays = nullptr, *txtCallIV = nullptr, *txtPutIV = nullptr, *txtLotSize = nullptr;
  QLineEdit *txtFuture = nullptr, *txtFutureTraded = nullptr, *txtEquity = nullptr,
            *txtEquityTraded = nullptr, *txtFutureAgg = nullptr, *txtFutureTradedAgg = nullptr,
            *txtEquityAgg = nullptr, *txtEquityTradedAgg = nullptr;
  QLineEdit *txtDeltaNeutral = nullptr, *txtDNFuture = nullptr, *txtDNEquity = nullptr,
            *txtDeltaNeutralAgg = nullptr, *txtDNFutureAgg = nullptr, *txtDNEquityAgg = nullptr;
  QLineEdit *txtDelta = nullptr, *txtGamma = nullptr, *txtVega = nullptr, *txtTheta = nullptr,
            *txtRho = nullptr;
  QLineEdit *txtCallLong = nullptr, *txtCallShort = nullptr, *txtCallNet = nullptr,
            *txtPutLong = nullptr, *txtPutShort = nullptr, *txtPutNet = nullptr;
  QLineEdit *txtFutureGainR = nullptr, *txtEquityGainR = nullptr, *txtCallGainR = nullptr,
            *txtPutGainR = nullptr, *txtFutureGainU = nullptr, *txtEquityGainU = nullptr,
            *txtCallGainU = nullptr, *txtPutGainU = nullptr, *txtPremiumGain = nullptr,
            *txtBalance = nullptr, *txtNetBalance = nullptr;
  QLineEdit *txtExpFuture = nullptr, *txtExpEquity = nullptr, *txtExpOption = nullptr,
            *txtExpTotal = nullptr, *txtInitMargin = nullptr, *txtExposure = nullptr;
};

}  // namespace quillon
