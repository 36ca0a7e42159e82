#pragma once

#include <string>

namespace quillon {

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { OK, Cancel, Yes, No, Retry };

// What the engine needs of the application's windows: message boxes, the two status-bar panels
// of the main window, the mouse pointer and the event pump. The desktop implements it with Qt;
// tests give a recording fake with scripted answers.
class AppPort {
 public:
  virtual ~AppPort() = default;
  // A message box; an empty title shows the application's title.
  virtual MsgAnswer MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                           MsgIcon icon = MsgIcon::None, const std::string& title = "") = 0;
  // Panel 1 (progress and passing errors) or 2 (result of the last load or calculation).
  virtual void setStatusText(int panel, const std::string& text) = 0;
  // What a panel shows now; a port without a status bar shows nothing.
  virtual std::string statusText(int panel) const {
    (void)panel;
    return {};
  }
  virtual void setBusyPointer(bool busy) = 0;
  // Runs the window events that are waiting, once.
  virtual void DoEvents() = 0;
};

// The seven aggregate boxes of a sheet window: the sums of its symbol over the symbol's sheets.
enum class AggregateBox {
  FutureUnits,   // txtFutureAgg
  FuturePrice,   // txtFutureTradedAgg
  EquityUnits,   // txtEquityAgg
  EquityPrice,   // txtEquityTradedAgg
  DeltaNeutral,  // txtDeltaNeutralAgg
  DNFuture,      // txtDNFutureAgg: the delta-neutral quantity in whole lots
  DNEquity,      // txtDNEquityAgg: the rest, in equity
};

// The design's name of an aggregate box.
inline const char* AggregateBoxName(AggregateBox box) {
  switch (box) {
    case AggregateBox::FutureUnits:
      return "txtFutureAgg";
    case AggregateBox::FuturePrice:
      return "txtFutureTradedAgg";
    case AggregateBox::EquityUnits:
      return "txtEquityAgg";
    case AggregateBox::EquityPrice:
      return "txtEquityTradedAgg";
    case AggregateBox::DeltaNeutral:
      return "txtDeltaNeutralAgg";
    case AggregateBox::DNFuture:
      return "txtDNFutureAgg";
    case AggregateBox::DNEquity:
      return "txtDNEquityAgg";
  }
  return "";
}

// A handle to one open sheet window: what the engine reads of it and does to it.
class SheetWindow {
 public:
  virtual ~SheetWindow() = default;

  bool boolRefreshTempSheet = false;  // re-price the strikes at the next refresh
  bool boolRefreshMainForm = false;   // recompute the totals at the next refresh
  bool boolOptionChanged = false;
  bool boolDeleted = false;  // its sheet is being deleted: it may close
  bool boolLoad = false;     // a trade-file load is running in it
  double varLotSize = 0;     // LotSize of its symbol, read when the sheet was opened
  double varExpMargin = 0;   // ExpMargin of its symbol, in percent

  // The sheet key; it is how the window is found.
  virtual std::string caption() const = 0;
  // The text of one of its boxes by name ("txtSymbol", "txtMarket", "txtFutureAgg", ...).
  virtual std::string boxText(const std::string& box) const = 0;
  virtual void setBoxText(const std::string& box, const std::string& text) = 0;
  // Shows one of the symbol's sums in its aggregate box.
  virtual void setAggregateBox(AggregateBox box, const std::string& text) = 0;
  // Points its two trade-file lists at these folders.
  virtual void setTradeFolders(const std::string& folder0, const std::string& folder1) = 0;
  // The folder its trade-file list `index` (0 or 1) shows; none for a window without the lists.
  virtual std::string tradeFolder(int index) const {
    (void)index;
    return {};
  }
  // Re-prices and recomputes as its refresh flags ask.
  virtual void RefreshFlexGrids() = 0;
  // Recomputes its totals at once (the SPAN result reader calls it after writing the margin box),
  // storing them in its sheet's row.
  virtual void RefreshMainForm() {}
  // Re-prices its strikes at once (after trades were deleted from its book).
  virtual void RefreshTempSheet() {}
  // Checks the market box's text and, when it is a valid level, stores the window's input values
  // and revalues the sheet (the price feed calls it after writing a new price into "txtMarket").
  virtual void txtMarket_LostFocus() {}
  // Paints the window again at once (after a trade was booked from it into another sheet).
  virtual void repaint() {}
};

}  // namespace quillon
