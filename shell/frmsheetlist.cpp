/*
 * Builds and runs the window of one sheet: its boxes, strike grid, trade-file lists and menus.
 * Load registers the window in a slot and calls OpenSheet, which fills the boxes from the stored
 * row and starts the first refresh. RefreshFlexGrids works in two flagged stages, the valuation
 * and then the totals with grid and colours; the input boxes store their numbers and raise the
 * same flags. The texts of the boxes are shared state, because later steps read their numbers back
 * from them. The state, main window and launchers come through ctx_, which must outlive the
 * window.
 */
#include "frmsheetlist.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

#include "aggregation.h"
#include "carryforward.h"
#include "dailytradefile.h"
#include "gridhelpers.h"
#include "loadedtrades.h"
#include "numbers.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "saving.h"
#include "sheetkey.h"
#include "sheetstore.h"
#include "sheettotals.h"
#include "sheetvaluation.h"
#include "strikegriddelegate.h"
#include "strikegridmodel.h"
#include "tradefilereader.h"
#include "tradeloader.h"
#include "tradeposting.h"
#include "traderecord.h"

namespace quillon {

namespace {

const QColor kRed(255, 0, 0);
const QColor kAqua(0, 255, 255);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kOrange(255, 128, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kSelectedText(0, 192, 192);

// Strike grid column widths in twips, by column; 0 hides the column.
constexpr std::array<int, 19> kColumnTwips = {800, 230, 900, 900, 800, 550, 600, 700, 700, 700,
                                              0,   800, 800, 800, 800, 0,   900, 0,   0};
// Grid number formats by column: decimals shown, or -1 when the column keeps its text.
constexpr std::array<int, 19> kColumnDecimals = {2, -1, -1, 2, 2, 1, 1, 2,  2, 2,
                                                 2, 0,  2,  0, 0, 0, 0, -1, -1};

// Typing stops at the box's longest text; text the program writes is not cut.
class TypedLengthValidator : public QValidator {
 public:
  TypedLengthValidator(int maxLength, QObject* parent) : QValidator(parent), max_(maxLength) {}
  State validate(QString& input, int&) const override {
    // Invalid, unlike Intermediate, makes the line edit refuse the keystroke. With a limit of 2
    // the text "12" is accepted and a third character does not appear; an empty text passes, so a
    // box can be cleared while typing.
    return input.size() <= max_ ? Acceptable : Invalid;
  }

 private:
  int max_;
};

// A twip is 1/1440 inch, so the result is twips * dpi / 1440, rounded to the nearest pixel. At 96
// dpi a 900-twip column gives 60 pixels and a 230-twip one 15.33, hence 15. Without a widget 96
// dpi is assumed.
int twipsToPixels(int twips, const QWidget* w) {
  const int dpi = w != nullptr ? w->logicalDpiX() : 96;
  return static_cast<int>(std::lround(static_cast<double>(twips) * dpi / 1440.0));
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Controls

frmSheetList::frmSheetList(ShellContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName("frmSheetList");
  setFocusPolicy(Qt::NoFocus);  // only code gives the window itself the focus
  // The order matters from here on. The event filter goes to the children that exist at that
  // moment, so controls and menus are built first; a widget added later would get no filter and
  // miss the key and focus handling. resetForLoad comes last because it writes to the boxes, the
  // check boxes and the grid model.
  buildControls();
  buildMenus();
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  installEventFilter(this);
  // The file question is a replaceable function, so a caller can supply a path without a dialog. A
  // cancelled dialog returns an empty string, which becomes nullopt and tells
  // mnuLoadTradeFile_Click to do nothing.
  chooseTradeFile = [this]() -> std::optional<std::string> {
    const QString file = AskOver(this, [this] {
      return QFileDialog::getOpenFileName(this, QString(), QString(),
                                          QStringLiteral("Text Files (*.txt)"));
    });
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };
  resetForLoad();
}

frmSheetList::~frmSheetList() {
  SheetRegistry& reg = ctx_.state.registry;
  // The slot is cleared only while it still holds this window, so a window that has taken over the
  // slot keeps its entry. The registry is reached through ctx_, so the state must still exist when
  // the window is destroyed.
  if (tag_ > 0 && reg.window(tag_) == this) reg.setWindow(tag_, nullptr);
}

// Creates the controls first and lays them out afterwards, since the layout code uses the member
// pointers that the first half fills. The font is set before anything else: box widths, box
// heights and grid row heights are measured from it, and a later change would leave them at the
// old size.
void frmSheetList::buildControls() {
  // A point smaller than the desktop's font: the window's 48 boxes, its grid and its file lists fit
  // a 1024-pixel-wide main window, and below the sheet list on a 768-line screen.
  {
    QFont small = font();
    // A 9-point font becomes 8 points; at 7 points or less it stays as it is. A font sized in
    // pixels reports -1 here and is left alone too.
    if (small.pointSizeF() > 7) small.setPointSizeF(small.pointSizeF() - 1);
    setFont(small);
  }
  QPalette dark = palette();
  dark.setColor(QPalette::Window, QColor(32, 32, 32));
  dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
  setPalette(dark);
  setAutoFillBackground(true);

  // Creates one box, stores it in the member passed by reference and enters it in two maps: boxes_
  // finds it by name, and boxColours_ remembers its text colour. setBoxColour compares against
  // that remembered colour, so a box created without this helper would start with no valid entry.
  // The box is returned so that the call can be followed by further settings.
  auto makeBox = [this](QLineEdit*& field, const char* name, const QColor& colour, bool locked,
                        int width) {
    auto* b = new QLineEdit(this);
    b->setObjectName(name);
    b->setReadOnly(locked);
    b->setFocusPolicy(Qt::ClickFocus);
    b->setAlignment(Qt::AlignRight);
    b->setFixedWidth(width);
    // One line of text and the frame: the window holds 16 rows of boxes on a 768-line screen.
    b->setFixedHeight(b->fontMetrics().height() + 7);
    QPalette p = b->palette();
    // The colours are set for all three palette groups, otherwise a box would change its look when
    // the window loses activation or the box is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Base, kBlack);
      p.setColor(group, QPalette::Text, colour);
    }
    b->setPalette(p);
    // The box fills its rectangle with the window's own background before it paints itself (the
    // same colour its rounded frame's corners would otherwise blend into), so a box that changes
    // repaints alone, not the group and the window beneath it.
    b->setBackgroundRole(QPalette::Window);
    b->setAutoFillBackground(true);
    boxColours_[b] = colour.rgb();
    boxes_[name] = b;
    field = b;
    return b;
  };
  // Box widths from the font: a number box holds "-999999.99", a wide one "-99999999.99", a
  // date box "00/00/0000", the sheet box the longest keys (the longest symbol and a month).
  const QFontMetrics metrics = fontMetrics();
  const auto room = [&metrics](const char* text) {
    return metrics.horizontalAdvance(QString::fromLatin1(text)) + 12;
  };
  const int kNum = room("-999999.99");
  const int kWide = room("-99999999.99");
  const int kDate = room("00/00/0000");

  makeBox(txtSymbol, "txtSymbol", kAqua, true, room("BANKNIFTYDEC"))->setAlignment(Qt::AlignLeft);
  makeBox(txtToday, "txtToday", kAqua, true, kDate)->setAlignment(Qt::AlignLeft);
  makeBox(txtExpiry, "txtExpiry", kAqua, true, kDate)->setAlignment(Qt::AlignLeft);
  makeBox(txtMarket, "txtMarket", kAqua, false, room("9999999"));
  makeBox(txtDays, "txtDays", kAqua, false, room("999"));
  makeBox(txtCallIV, "txtCallIV", kYellow, false, room("99.99"));
  makeBox(txtPutIV, "txtPutIV", kGreen, false, room("99.99"));
  makeBox(txtLotSize, "txtLotSize", kWhite, true, room("99999"))->setEnabled(false);
  // These four boxes are the window's inputs. They are given a length limit and a strong focus
  // policy, which replaces the click-only focus set by makeBox, so that Tab reaches them. The day
  // box takes two typed characters, up to "99", while OpenSheet may still write "120" into it.
  for (auto [b, len] : {std::pair{txtMarket, 7}, {txtDays, 2}, {txtCallIV, 4}, {txtPutIV, 4}}) {
    b->setValidator(new TypedLengthValidator(len, b));
    b->setFocusPolicy(Qt::StrongFocus);
  }

  makeBox(txtFuture, "txtFuture", kRed, true, kNum);
  makeBox(txtFutureTraded, "txtFutureTraded", kRed, true, kNum);
  makeBox(txtEquity, "txtEquity", kRed, true, kNum);
  makeBox(txtEquityTraded, "txtEquityTraded", kRed, true, kNum);
  makeBox(txtFutureAgg, "txtFutureAgg", kRed, true, kNum);
  makeBox(txtFutureTradedAgg, "txtFutureTradedAgg", kRed, true, kNum);
  makeBox(txtEquityAgg, "txtEquityAgg", kRed, true, kNum);
  makeBox(txtEquityTradedAgg, "txtEquityTradedAgg", kRed, true, kNum);
  makeBox(txtDeltaNeutral, "txtDeltaNeutral", kRed, true, kNum);
  makeBox(txtDNFuture, "txtDNFuture", kRed, false, kNum);
  makeBox(txtDNEquity, "txtDNEquity", kRed, false, kNum);
  makeBox(txtDeltaNeutralAgg, "txtDeltaNeutralAgg", kRed, true, kNum);
  makeBox(txtDNFutureAgg, "txtDNFutureAgg", kRed, false, kNum);
  makeBox(txtDNEquityAgg, "txtDNEquityAgg", kRed, false, kNum);
  makeBox(txtDelta, "txtDelta", kOrange, true, kNum);
  makeBox(txtGamma, "txtGamma", kOrange, true, kNum);
  makeBox(txtVega, "txtVega", kOrange, true, kNum);
  makeBox(txtTheta, "txtTheta", kOrange, true, kNum);
  makeBox(txtRho, "txtRho", kOrange, true, kNum);
  makeBox(txtCallLong, "txtCallLong", kAqua, true, kNum);
  makeBox(txtCallShort, "txtCallShort", kRed, true, kNum);
  makeBox(txtCallNet, "txtCallNet", kRed, true, kNum);
  makeBox(txtPutLong, "txtPutLong", kAqua, true, kNum);
  makeBox(txtPutShort, "txtPutShort", kRed, true, kNum);
  makeBox(txtPutNet, "txtPutNet", kRed, true, kNum);
  makeBox(txtFutureGainR, "txtFutureGainR", kRed, true, kWide);
  makeBox(txtEquityGainR, "txtEquityGainR", kRed, false, kWide);
  makeBox(txtCallGainR, "txtCallGainR", kRed, true, kWide);
  makeBox(txtPutGainR, "txtPutGainR", kRed, true, kWide);
  makeBox(txtFutureGainU, "txtFutureGainU", kRed, true, kWide);
  makeBox(txtEquityGainU, "txtEquityGainU", kRed, true, kWide);
  makeBox(txtCallGainU, "txtCallGainU", kRed, true, kWide);
  makeBox(txtPutGainU, "txtPutGainU", kRed, true, kWide);
  makeBox(txtPremiumGain, "txtPremiumGain", kRed, true, kWide);
  makeBox(txtBalance, "txtBalance", kRed, true, kWide);
  makeBox(txtNetBalance, "txtNetBalance", kRed, true, kWide);
  makeBox(txtExpFuture, "txtExpFuture", kRed, true, kNum);
  makeBox(txtExpEquity, "txtExpEquity", kRed, true, kNum);
  makeBox(txtExpOption, "txtExpOption", kRed, true, kNum);
  makeBox(txtExpTotal, "txtExpTotal", kRed, true, kNum);
  makeBox(txtInitMargin, "txtInitMargin", kRed, true, kNum);
  makeBox(txtExposure, "txtExposure", kRed, true, kNum);

  // Strike grid.
  grid_ = new StrikeGridModel(this);
  MSHFlexGrid1 = new QTableView(this);
  MSHFlexGrid1->setObjectName("MSHFlexGrid1");
  MSHFlexGrid1->setModel(grid_);
  MSHFlexGrid1->setItemDelegate(new StrikeGridDelegate(MSHFlexGrid1));
  MSHFlexGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  MSHFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSHFlexGrid1->setWordWrap(false);
  MSHFlexGrid1->verticalHeader()->setVisible(false);
  MSHFlexGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  MSHFlexGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  MSHFlexGrid1->horizontalHeader()->setHighlightSections(false);
  MSHFlexGrid1->setGridStyle(Qt::SolidLine);
  {
    QPalette p = MSHFlexGrid1->palette();
    // Highlight is the same black as the background, so a selected cell stands out by its text
    // colour alone.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(group, QPalette::Base, kBlack);
      p.setColor(group, QPalette::Window, kBlack);
      p.setColor(group, QPalette::Text, kYellow);
      p.setColor(group, QPalette::Highlight, kBlack);
      p.setColor(group, QPalette::HighlightedText, kSelectedText);
    }
    MSHFlexGrid1->setPalette(p);
    // The header would otherwise inherit the black palette of the grid; it gets the application's
    // own colours back.
    MSHFlexGrid1->horizontalHeader()->setPalette(QApplication::palette());
    MSHFlexGrid1->setStyleSheet(QStringLiteral("QTableView { gridline-color: #404040; }"));
  }
  // A click or double click repaints the whole viewport, not just the cells involved. qOverload
  // picks the update() without arguments, and Qt drops the model index that the signals carry.
  for (auto sig : {&QAbstractItemView::doubleClicked, &QAbstractItemView::clicked}) {
    connect(MSHFlexGrid1, sig, MSHFlexGrid1->viewport(), qOverload<>(&QWidget::update));
  }

  // Trade-file sources.
  chkOnline = new QCheckBox(QStringLiteral("On&line"), this);
  chkOnline->setObjectName("chkOnline");
  chkLoad[0] = new QCheckBox(QStringLiteral("NSE D"), this);
  chkLoad[0]->setObjectName("chkLoad(0)");
  chkLoad[1] = new QCheckBox(QStringLiteral("NSE E"), this);
  chkLoad[1]->setObjectName("chkLoad(1)");
  chkMiniMax = new QCheckBox(QStringLiteral("Min&i-Max"), this);
  chkMiniMax->setObjectName("chkMiniMax");
  // List i, model i, check box i and folder i belong together; setTradeFolders, selectedTradeFile
  // and loadTradeFiles rely on the same index. Both lists start disabled, and CheckOnline decides
  // when they can be used.
  for (int i = 0; i < 2; ++i) {
    fileLoadModel[static_cast<size_t>(i)] = new QFileSystemModel(this);
    auto* m = fileLoadModel[static_cast<size_t>(i)];
    m->setFilter(QDir::Files);
    m->setNameFilters({QStringLiteral("*.txt")});
    // With false, files that do not match *.txt are hidden; with true they would stay in the list
    // greyed out.
    m->setNameFilterDisables(false);
    auto* v = new QListView(this);
    v->setObjectName(i == 0 ? "fileLoad(0)" : "fileLoad(1)");
    v->setModel(m);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEnabled(false);
    v->setFocusPolicy(Qt::NoFocus);
    v->setFixedHeight(3 * v->fontMetrics().height() + 10);
    QPalette lp = v->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      lp.setColor(group, QPalette::Base, kBlack);
    }
    lp.setColor(QPalette::Active, QPalette::Text, kAqua);
    lp.setColor(QPalette::Inactive, QPalette::Text, kAqua);
    lp.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    v->setPalette(lp);
    fileLoad[static_cast<size_t>(i)] = v;
  }
  for (QCheckBox* c : {chkOnline, chkLoad[0], chkLoad[1], chkMiniMax}) {
    QPalette p = c->palette();
    p.setColor(QPalette::WindowText, QColor(220, 220, 220));
    c->setPalette(p);
  }
  // The clicked signal is used because setChecked does not emit it. resetForLoad and CheckOnline
  // can therefore set the boxes without starting these handlers, and code that changes a box has
  // to call the handler itself, as Load does with CheckOnline.
  connect(chkOnline, &QCheckBox::clicked, this, [this] { CheckOnline(); });
  connect(chkMiniMax, &QCheckBox::clicked, this, [this] { CheckMiniMax(); });

  // Layout.
  auto label = [this](const QString& text) {
    auto* l = new QLabel(text, this);
    return l;
  };
  auto* top = new QHBoxLayout;
  top->setSpacing(3);
  for (auto [text, b] : {std::pair{"Sheet", txtSymbol},
                         {"Today", txtToday},
                         {"Expiry", txtExpiry},
                         {"Market", txtMarket},
                         {"Days", txtDays},
                         {"Call IV", txtCallIV},
                         {"Put IV", txtPutIV},
                         {"Lot", txtLotSize}}) {
    top->addWidget(label(text));
    top->addWidget(b);
    top->addSpacing(3);
  }
  top->addStretch(1);
  top->addWidget(chkMiniMax);

  auto group = [this](const QString& title) {
    auto* g = new QGroupBox(title, this);
    auto* l = new QGridLayout(g);
    l->setContentsMargins(6, 2, 6, 2);
    l->setHorizontalSpacing(4);
    l->setVerticalSpacing(1);
    return std::pair{g, l};
  };
  // Column 0 takes the caption and the cells follow from column 1. A null cell leaves its column
  // empty but still counts, so the later cells stay under their headings.
  auto addRow = [&label](QGridLayout* l, int row, const QString& text,
                         std::initializer_list<QWidget*> cells) {
    l->addWidget(label(text), row, 0);
    int col = 1;
    for (QWidget* w : cells) {
      if (w != nullptr) l->addWidget(w, row, col);
      ++col;
    }
  };
  // Headings go into row 0 from column 1 on, above the cells that addRow places. A group with
  // headings therefore starts its own rows at 1, while "Charges and margins", which has none,
  // starts at 0.
  auto addHeads = [&label](QGridLayout* l, std::initializer_list<const char*> heads) {
    int col = 1;
    for (const char* h : heads) {
      auto* lab = label(h);
      lab->setAlignment(Qt::AlignCenter);
      l->addWidget(lab, 0, col++);
    }
  };

  auto [gPos, lPos] = group("Futures and equity");
  addHeads(lPos, {"Units", "Avg", "Symbol", "Sym. Avg"});
  addRow(lPos, 1, "Future", {txtFuture, txtFutureTraded, txtFutureAgg, txtFutureTradedAgg});
  addRow(lPos, 2, "Equity", {txtEquity, txtEquityTraded, txtEquityAgg, txtEquityTradedAgg});

  auto [gDN, lDN] = group("Delta neutral");
  addHeads(lDN, {"Units", "Futures", "Equity"});
  addRow(lDN, 1, "Sheet", {txtDeltaNeutral, txtDNFuture, txtDNEquity});
  addRow(lDN, 2, "Symbol", {txtDeltaNeutralAgg, txtDNFutureAgg, txtDNEquityAgg});

  auto [gGreeks, lGreeks] = group("Greeks");
  addHeads(lGreeks, {"Delta", "Gamma", "Vega", "Theta", "Rho"});
  addRow(lGreeks, 1, "", {txtDelta, txtGamma, txtVega, txtTheta, txtRho});

  auto [gUnits, lUnits] = group("Option units");
  addHeads(lUnits, {"Long", "Short", "Net"});
  addRow(lUnits, 1, "Call", {txtCallLong, txtCallShort, txtCallNet});
  addRow(lUnits, 2, "Put", {txtPutLong, txtPutShort, txtPutNet});

  // Results in two halves side by side: futures, equity and the premium on the left, the
  // options and the balances on the right.
  auto [gRes, lRes] = group("Results");
  {
    for (int col : {1, 4}) {
      auto* realised = label("Realised");
      realised->setAlignment(Qt::AlignCenter);
      lRes->addWidget(realised, 0, col);
      auto* unrealised = label("Unrealised");
      unrealised->setAlignment(Qt::AlignCenter);
      lRes->addWidget(unrealised, 0, col + 1);
    }
    // One line of the results group. The caption goes into col, the first box into col + 1 and the
    // second into col + 2: "Put" with col 3 puts its boxes in columns 4 and 5, under the headings
    // placed at 4 and 5. A null second box leaves the unrealised place empty.
    struct Cell {
      const char* text;
      QWidget* first;
      QWidget* second;
      int row;
      int col;  // 0 for the left half, 3 for the right one
    };
    for (const Cell& c :
         {Cell{"Future", txtFutureGainR, txtFutureGainU, 1, 0},
          Cell{"Equity", txtEquityGainR, txtEquityGainU, 2, 0},
          Cell{"Premium", txtPremiumGain, nullptr, 3, 0},
          Cell{"Call", txtCallGainR, txtCallGainU, 1, 3},
          Cell{"Put", txtPutGainR, txtPutGainU, 2, 3}, Cell{"Balance", txtBalance, nullptr, 3, 3},
          Cell{"Net Balance", txtNetBalance, nullptr, 4, 3}}) {
      lRes->addWidget(label(c.text), c.row, c.col);
      lRes->addWidget(c.first, c.row, c.col + 1);
      if (c.second != nullptr) lRes->addWidget(c.second, c.row, c.col + 2);
    }
    lRes->setColumnMinimumWidth(3, 60);
  }

  auto [gExp, lExp] = group("Charges and margins");
  addRow(lExp, 0, "Future", {txtExpFuture});
  addRow(lExp, 1, "Equity", {txtExpEquity});
  addRow(lExp, 2, "Options", {txtExpOption});
  lExp->addWidget(label("Total"), 3, 0);
  lExp->addWidget(txtExpTotal, 3, 1);
  lExp->addWidget(label("SPAN Margin"), 0, 2);
  lExp->addWidget(txtInitMargin, 0, 3);
  lExp->addWidget(label("Exposure(Cr.)"), 1, 2);
  lExp->addWidget(txtExposure, 1, 3);

  auto [gFiles, lFiles] = group("Trade files");
  {
    auto* switches = new QHBoxLayout;
    switches->addWidget(chkOnline);
    switches->addStretch(1);
    lFiles->addLayout(switches, 0, 0, 1, 2);
  }
  lFiles->addWidget(chkLoad[0], 1, 0);
  lFiles->addWidget(chkLoad[1], 1, 1);
  lFiles->addWidget(fileLoad[0], 2, 0);
  lFiles->addWidget(fileLoad[1], 2, 1);

  auto* side = new QVBoxLayout;
  side->setSpacing(2);
  for (QGroupBox* g : {gPos, gDN, gGreeks, gUnits}) side->addWidget(g);
  side->addStretch(1);

  auto* middle = new QHBoxLayout;
  middle->addWidget(MSHFlexGrid1, 1);
  middle->addLayout(side);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(gRes);
  bottom->addWidget(gExp);
  bottom->addWidget(gFiles, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);
  outer->addLayout(top);
  // The stretch of 1 gives spare height to the grid and its side groups; the input row and the
  // bottom groups keep their own height.
  outer->addLayout(middle, 1);
  outer->addLayout(bottom);

  for (QGroupBox* g : {gPos, gDN, gGreeks, gUnits, gRes, gExp, gFiles}) {
    QPalette p = g->palette();
    p.setColor(QPalette::WindowText, QColor(200, 200, 200));
    g->setPalette(p);
  }
  // Spare height goes below the rows of each group.
  for (QGridLayout* l : {lPos, lDN, lGreeks, lUnits, lRes, lExp, lFiles}) {
    // rowCount() is one past the last row in use, so the stretch lands on an empty row. A group
    // with rows 0 to 2 reports 3, and row 3 takes the spare height. This has to run after the rows
    // have been added.
    l->setRowStretch(l->rowCount(), 1);
  }

  setTabOrder(txtMarket, txtDays);
  setTabOrder(txtDays, txtCallIV);
  setTabOrder(txtCallIV, txtPutIV);
  setTabOrder(txtPutIV, MSHFlexGrid1);
  resize(1280, 720);
}

// Fills two lists side by side: menus_ with a menu per top-level entry and menuActions_ with an
// action per entry. Both command and submenu append one element to each list, so equal positions
// mean the same entry, and the order of the calls below is the order of the entries.
void frmSheetList::buildMenus() {
  // A top-level entry that is a command by itself.
  auto command = [this](const char* name, const QString& text, std::function<void()> run) {
    auto* menu = new QMenu(text, this);
    menu->setObjectName(name);
    // As a menu, a command has no items: opening it is the click. The zero timer lets the menu
    // finish opening before it is hidden and the command runs, since hiding it inside aboutToShow
    // would come before it is shown. The timer is tied to the menu, so nothing runs once the menu
    // is gone.
    connect(menu, &QMenu::aboutToShow, this, [menu, run] {
      QTimer::singleShot(0, menu, [menu, run] {
        menu->hide();
        run();
      });
    });
    menus_.append(menu);
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, run);
    menuActions_.append(action);
  };
  auto submenu = [this](const char* name, const QString& text) {
    auto* menu = new QMenu(text, this);
    menu->setObjectName(name);
    menus_.append(menu);
    menuActions_.append(menu->menuAction());
    return menu;
  };
  auto item = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                     std::function<void()> run, bool visible = true) {
    auto* a = menu->addAction(text);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setVisible(visible);
    if (!visible) a->setEnabled(false);
    // An exception must not travel out of a slot into Qt's event loop, so whatever an item throws
    // is logged here as "MDIMENU". Items that use runTrapped are caught there first and are logged
    // under their own tag.
    connect(a, &QAction::triggered, this, [this, run] {
      try {
        run();
      } catch (...) {
        ctx_.state.poLog.LogError(std::current_exception(), "MDIMENU");
      }
    });
    return a;
  };

  command("New", "&New", [this] { showWindow(WindowId::New); });
  command("Delete", "&Delete",
          [this] { runTrapped("MDIDELETE", [this] { ctx_.main.DeleteSheet(sheetKey()); }); });
  command("Save", "&Save", [this] {
    runTrapped("MDISAVE", [this] {
      // The order of the two conditions matters: the save runs only after a Yes, and the failure
      // message appears only when that save returned false. Answering No ends the command without
      // saving and without a message.
      if (ctx_.state.app.MsgBox("Save All Sheets ?", MsgButtons::YesNo, MsgIcon::Question,
                                "SAVE ALL !") == MsgAnswer::Yes &&
          !SaveAllSheets(ctx_.state)) {
        // The save logs its own failure; the user asked for it and must hear that it failed.
        ctx_.state.app.MsgBox("Save Failed! The sheets were not saved.", MsgButtons::OK,
                              MsgIcon::Critical, "SAVE ALL !");
      }
    });
  });
  command("Load", "&Load (F8)", [this] { Load_Click(); });
  command("mnuUnload", "&Unload (F9)", [this] { showWindow(WindowId::Unload); });

  QMenu* manual = submenu("mnuManual", "Manua&l");
  QMenu* trade = manual->addMenu("Trade");
  trade->setObjectName("mnuTrade");
  item(trade, "Future", "&Future", QKeySequence(Qt::CTRL | Qt::Key_U), [this] { Future_Click(); });
  item(trade, "Equity", "&Equity", {}, [this] { Equity_Click(); });
  item(trade, "Option", "&Option", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Option_Click(); });
  item(manual, "mnuExpenses", "&Expenses", QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
    // The flag is raised only when the launcher reports that the window was shown.
    if (ctx_.launchers.show(WindowId::Expense)) ctx_.state.boolFRMEXPLOADED = true;
  });
  item(manual, "mnuCarryFW", "Find &Carry Forward", {},
       [this] { runTrapped("MDICARRYFW", [this] { CarryForwardUnits(ctx_.state); }); });
  item(manual, "mnuNetPosition", "&Net Position", QKeySequence(Qt::CTRL | Qt::Key_N),
       [this] { showWindow(WindowId::NetPosition); });
  item(manual, "mnuSpanLoad", "&Span File", {},
       [this] { ctx_.launchers.run(CommandId::SpanLoad); });
  item(manual, "mnuSettings", "Se&ttings", QKeySequence(Qt::CTRL | Qt::Key_T),
       [this] { showWindow(WindowId::Settings); });
  item(manual, "mnuScriptMaster", "Script Master", {},
       [this] { showWindow(WindowId::ScriptMaster); });
  item(
      manual, "mnuAutoSquareOff", "Auto Square Off", {}, [] {}, false);
  item(manual, "mnuLoadTradeFile", "Load Trade File", QKeySequence(Qt::CTRL | Qt::Key_L),
       [this] { mnuLoadTradeFile_Click(); });
  // eventFilter finds this item by the object name "mnuLoadAtOnce" to run it on Ctrl+A. Renaming
  // it here without changing the name there would leave the key claimed but without effect.
  item(manual, "mnuLoadAtOnce", "Load At Once", QKeySequence(Qt::CTRL | Qt::Key_A),
       [this] { showWindow(WindowId::AtOnce); });
  item(manual, "mnuColumnProfile", "Column Profile", {},
       [this] { showWindow(WindowId::ColumnProfile); });
  item(manual, "mnuAddStrike", "&Add Strike", {}, [this] { showWindow(WindowId::AddStrike); });

  command("Charges", "&Charges", [this] { showWindow(WindowId::Charges); });
  command("mnuAggregate", "A&ggregate (F4)", [this] { showWindow(WindowId::Aggregate); });
  command("Track", "&Track (F5)", [this] {
    if (sheetKey().empty()) {
      ctx_.state.app.MsgBox("Load a Sheet First", MsgButtons::OK);
    } else {
      showWindow(WindowId::Track);
    }
  });
  command("mnuReport", "&Report (F6)",
          [this] { runTrapped("MDIREPORT", [this] { showWindow(WindowId::Reports); }); });
  command("Simulate", "Si&mulate (F7)", [this] { showWindow(WindowId::Simulation); });
  QMenu* window = submenu("mnuWindow", "&Window");
  // The list of windows is rebuilt each time the menu is about to open, so titles, the check mark
  // and the set of windows are those of that moment.
  connect(window, &QMenu::aboutToShow, this, [this, window] { fillWindowMenu(window); });
  command("mnuExit", "E&xit", [this] { ctx_.main.QuitApplication(); });
  QMenu* help = submenu("mnuHelp", "&Help");
  item(help, "mnuHelpShortCuts", "&ShortCuts", {}, [this] { showWindow(WindowId::ShortCuts); });
  item(help, "mnuAbout", "&About", {}, [this] { showWindow(WindowId::About); });
}

void frmSheetList::fillWindowMenu(QMenu* menu) {
  // clear() also deletes the actions that the menu owns, so entries from the previous opening and
  // their connections disappear before new ones are added. Without an MDI area the menu stays
  // empty.
  menu->clear();
  QMdiArea* area = ctx_.main.mdiArea();
  if (area == nullptr) return;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    QAction* a = menu->addAction(sub->windowTitle());
    a->setCheckable(true);
    a->setChecked(sub == area->activeSubWindow());
    connect(a, &QAction::triggered, area, [area, sub] { area->setActiveSubWindow(sub); });
  }
}

void frmSheetList::showWindow(WindowId id) { ctx_.launchers.show(id); }

// Runs f and logs whatever it throws under the given tag. The exception ends here and nothing is
// returned, so the caller cannot tell success from failure; a step that has to depend on the
// outcome belongs inside f.
void frmSheetList::runTrapped(const char* tag, const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), tag);
  }
}

// Looks a box up by the name given to makeBox and returns nullptr for an unknown one. boxText
// turns that into an empty string and setBoxText ignores it, so a misspelt name shows up as
// missing data, not as an error.
QLineEdit* frmSheetList::box(const std::string& name) const {
  auto it = boxes_.find(name);
  return it == boxes_.end() ? nullptr : it->second;
}

std::string frmSheetList::boxText(const std::string& name) const {
  QLineEdit* b = box(name);
  return b != nullptr ? b->text().toStdString() : std::string();
}

void frmSheetList::setBoxText(const std::string& name, const std::string& text) {
  if (QLineEdit* b = box(name)) setText(b, text);
}

// Writes the text alone. The colours of the aggregate boxes follow later in ColorTextBoxes, which
// reads their signs from these texts. An enum value not handled in the switch leaves b null and
// nothing is written.
void frmSheetList::setAggregateBox(AggregateBox which, const std::string& text) {
  QLineEdit* b = nullptr;
  switch (which) {
    case AggregateBox::FutureUnits:
      b = txtFutureAgg;
      break;
    case AggregateBox::FuturePrice:
      b = txtFutureTradedAgg;
      break;
    case AggregateBox::EquityUnits:
      b = txtEquityAgg;
      break;
    case AggregateBox::EquityPrice:
      b = txtEquityTradedAgg;
      break;
    case AggregateBox::DeltaNeutral:
      b = txtDeltaNeutralAgg;
      break;
    case AggregateBox::DNFuture:
      b = txtDNFutureAgg;
      break;
    case AggregateBox::DNEquity:
      b = txtDNEquityAgg;
      break;
  }
  if (b != nullptr) setText(b, text);
}

void frmSheetList::setText(QLineEdit* b, const std::string& text) {
  const QString t = qs(text);
  // An equal text is not written again. QLineEdit::setText would move the cursor to the end, drop
  // the selection and clear the undo history even for the same text, and a refresh passes through
  // here for dozens of boxes.
  if (b->text() != t) b->setText(t);
}

double frmSheetList::value(QLineEdit* b) const { return toNumber(b->text().toStdString()); }

// The box is the source of the sheet's key. It is empty from resetForLoad until Load writes it,
// and several methods take an empty key to mean that no sheet is loaded.
std::string frmSheetList::sheetKey() const { return txtSymbol->text().toStdString(); }

bool frmSheetList::isIndexSheet() const { return isIndexSymbol(sheetKey()); }

// Keeps the paths for loadTradeFiles and points both lists at them. The index returned by
// setRootPath belongs to that one model, so it may be given only to the list showing the same
// model.
void frmSheetList::setTradeFolders(const std::string& folder0, const std::string& folder1) {
  const std::array<std::string, 2> folders{folder0, folder1};
  for (size_t i = 0; i < 2; ++i) {
    folders_[i] = folders[i];
    QFileSystemModel* m = fileLoadModel[i];
    const QModelIndex root = m->setRootPath(qs(folders[i]));
    fileLoad[i]->setRootIndex(root);
  }
}

std::string frmSheetList::selectedTradeFile(int index) const {
  QListView* v = fileLoad[static_cast<size_t>(index)];
  const QModelIndex current = v->currentIndex();
  // A list can have a current item that is not selected, for example after it merely received the
  // focus. Such an item does not count as a choice, and the result is empty. Otherwise the bare
  // file name is returned and the caller adds the folder.
  if (!current.isValid() || !v->selectionModel()->isSelected(current)) return {};
  return fileLoadModel[static_cast<size_t>(index)]->fileName(current).toStdString();
}

// ---------------------------------------------------------------------------------------------
// Load, focus and close

void frmSheetList::resetForLoad() {
  // Returns the window to its unloaded condition. Both the constructor and Load call this, so
  // nothing from an earlier sheet carries over. The order counts for the boxes: all of them get
  // "0" first, and then the sheet and date boxes are emptied.
  boolRefreshTempSheet = false;
  boolRefreshMainForm = false;
  boolOptionChanged = false;
  boolDeleted = false;
  boolLoad = false;
  varLotSize = 0;
  varExpMargin = 0;
  varIntRate = 0;
  varDivYield = 0;
  toggle_.reset();
  lastFailure_.clear();
  for (auto& [name, b] : boxes_) {
    b->setText("0");
    // Boxes that an index sheet had disabled come back here; the lot size box stays disabled. The
    // focus policies below are restored for the same reason, since Load switches them off for
    // index sheets.
    b->setEnabled(b != txtLotSize);
  }
  for (QLineEdit* b : {txtSymbol, txtToday, txtExpiry}) b->clear();
  for (QLineEdit* b : {txtEquity, txtEquityTraded, txtEquityAgg, txtEquityTradedAgg}) {
    b->setFocusPolicy(Qt::ClickFocus);
  }
  chkOnline->setChecked(true);
  chkLoad[0]->setChecked(true);
  chkLoad[1]->setChecked(false);
  chkMiniMax->setChecked(true);
  grid_->clear();
}

// Opens the sheet called key in this window. The window is entered in its slot and counted before
// OpenSheet runs, because the refresh inside it already calls back into the main window.
// closeEvent frees the slot and takes the count back.
void frmSheetList::Load(const std::string& key, int slot) {
  resetForLoad();
  AppState& state = ctx_.state;
  ++state.registry.OpenSheetCount;
  tag_ = slot;
  state.registry.setWindow(slot, this);
  caption_ = key;
  setWindowTitle(qs(key));

  setTradeFolders(state.varSettingPath1, state.varSettingPath2);
  applyColumnWidths();
  // The key has to be in its box before the next steps, because CheckOnline and isIndexSheet both
  // read it from there. With the box still empty, an index sheet could not be recognised.
  setText(txtSymbol, key);
  CheckOnline();
  if (isIndexSheet()) {
    for (QLineEdit* b : {txtEquity, txtEquityTraded, txtEquityAgg, txtEquityTradedAgg}) {
      b->setEnabled(false);
      b->setFocusPolicy(Qt::NoFocus);
    }
  }
  setText(txtToday, formatDate(state.today()));
  setText(txtExpiry, formatDate(state.today()));
  // The grid is locked while the sheet is being read. OpenSheet unlocks it both on success and
  // when reading the sheet fails.
  MSHFlexGrid1->setEnabled(false);
  boolRefreshTempSheet = false;
  boolRefreshMainForm = false;
  OpenSheet();
}

void frmSheetList::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Only the window itself taking the focus counts; the focus coming back after a message box or
  // a menu does not.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
    return;
  }
  // Raising both flags forces a full refresh, valuation and totals, when the window itself
  // receives the focus. Without them RefreshFlexGrids would only repeat work left over from
  // earlier.
  boolRefreshTempSheet = true;
  boolRefreshMainForm = true;
  RefreshFlexGrids();
}

void frmSheetList::closeEvent(QCloseEvent* event) {
  AppState& state = ctx_.state;
  // A sheet window refuses to close unless the whole program is ending or the sheet has been
  // deleted. Code that wants to close it has to set EXITAPPFLAG or boolDeleted first, otherwise
  // the close request is ignored and the slot stays taken.
  if (!state.EXITAPPFLAG && !boolDeleted) {
    event->ignore();
    return;
  }
  try {
    state.registry.markFree(tag_);
    --state.registry.OpenSheetCount;
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MDIUNLOAD");
  }
  state.app.DoEvents();
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Keys

bool frmSheetList::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
      // Ctrl+A is the menu's "Load At Once" everywhere in the window: it comes before the boxes'
      // and the grid's own select-all. The window claims the key from the shortcut map (so that
      // the menu bar's copy of the key does not run it a second time) and runs the item itself.
      auto* key = static_cast<QKeyEvent*>(event);
      // The keypad flag is masked out before the comparison, and the remaining modifiers must be
      // Ctrl alone. Ctrl+Shift+A therefore does not match and continues on its normal way.
      if (widget == nullptr || key->key() != Qt::Key_A ||
          (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) {
        break;
      }
      event->accept();
      // ShortcutOverride only claims the key; the item runs on the KeyPress that follows. Repeats
      // from a held key are swallowed without running it, so holding Ctrl+A triggers the item
      // once.
      if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        if (auto* item = findChild<QAction*>("mnuLoadAtOnce")) item->trigger();
      }
      return true;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key produces releases marked as auto-repeat; they are passed over, so the command
      // runs at the real release.
      if (key->isAutoRepeat() || widget == nullptr) break;
      // The window sees the key first, once, at the widget that has the focus.
      QWidget* focus = window()->focusWidget();
      // An unhandled key event travels from a child to its parents, and each of them has this
      // filter. Only the widget with the focus acts, or the window itself when the focus is
      // nowhere inside it; otherwise one F8 in a box could start a load at several levels.
      const bool atFocus =
          widget == focus || (widget == this && (focus == nullptr || !isAncestorOf(focus)));
      if (!atFocus) break;
      const bool acted = handleKeyUp(key->key(), key->modifiers());
      if (widget == MSHFlexGrid1) handleGridKeyUp(key->key());
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // Enter applies an input without leaving the box, by way of the same routine that runs when
      // the focus leaves it.
      if (enter) {
        if (widget == txtMarket) txtMarket_LostFocus();
        if (widget == txtDays) txtDays_LostFocus();
        if (widget == txtCallIV) txtCallIV_LostFocus();
        if (widget == txtPutIV) txtPutIV_LostFocus();
      }
      // A key of the table goes no further: travelling on from the grid to the window, after the
      // key moved the focus to the window (F11), it would act a second time.
      if (acted) {
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::FocusIn:
      if (widget == txtMarket || widget == txtDays || widget == txtCallIV || widget == txtPutIV) {
        auto* edit = static_cast<QLineEdit*>(widget);
        edit->selectAll();
        // The mouse press that brought the focus is processed after FocusIn and would drop the
        // selection just made. The zero timer selects again once that press has been handled,
        // unless the focus has already moved on.
        QTimer::singleShot(0, edit, [edit] {
          if (edit->hasFocus()) edit->selectAll();
        });
      }
      break;
    case QEvent::FocusOut: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Switching to another program or opening a menu does not count as leaving the box, so a
      // half-typed value is not applied or reported then.
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
      if (widget == txtMarket) txtMarket_LostFocus();
      if (widget == txtDays) txtDays_LostFocus();
      if (widget == txtCallIV) txtCallIV_LostFocus();
      if (widget == txtPutIV) txtPutIV_LostFocus();
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Runs the command of a key and returns whether the key belongs to the window's table: Ctrl+W,
// Ctrl+S and F1 to F12 without F3, F10 and Alt+F4. The answer does not depend on how the command
// went, so a key whose command threw is still consumed. F3 or a plain W returns false and is
// passed on.
bool frmSheetList::handleKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
  const bool ofTable = (ctrl && (key == Qt::Key_W || key == Qt::Key_S)) ||
                       (key >= Qt::Key_F1 && key <= Qt::Key_F12 && key != Qt::Key_F3 &&
                        key != Qt::Key_F10 && !(key == Qt::Key_F4 && modifiers & Qt::AltModifier));
  try {
    if (ctrl && key == Qt::Key_W) {
      showWindow(WindowId::Lock);
      return true;
    }
    if (ctrl && key == Qt::Key_S) {
      ctx_.main.ShowSheetList();
      return true;
    }
    switch (key) {
      case Qt::Key_F1:
        Option_Click();
        break;
      case Qt::Key_F2:
        Future_Click();
        break;
      case Qt::Key_F4:
        if (!modifiers.testFlag(Qt::AltModifier)) showWindow(WindowId::Aggregate);
        break;
      case Qt::Key_F5:
        if (sheetKey().empty()) {
          ctx_.state.app.MsgBox("Load a Sheet First", MsgButtons::OK);
        } else {
          showWindow(WindowId::Track);
        }
        break;
      case Qt::Key_F6:
        runTrapped("MDIREPORT", [this] { showWindow(WindowId::Reports); });
        break;
      case Qt::Key_F7:
        showWindow(WindowId::Simulation);
        break;
      case Qt::Key_F8:
        Load_Click();
        break;
      case Qt::Key_F9:
        showWindow(WindowId::Unload);
        break;
      case Qt::Key_F11:
        // The same toggle_ goes by reference to both F11 and F12, so the main window keeps its
        // switching state for this sheet here, and either key can see what the other one left.
        if (ctx_.state.registry.OpenSheetCount > 0) ctx_.main.ToggleSheetList(tag_, toggle_);
        break;
      case Qt::Key_F12:
        ctx_.main.SwitchSheetListHeight(toggle_);
        break;
      default:
        break;
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIKEYUP");
  }
  return ofTable;
}

void frmSheetList::handleGridKeyUp(int key) {
  try {
    MSHFlexGrid1->viewport()->update();
    if (key == Qt::Key_F1) Option_Click();
    if (key == Qt::Key_F2) Future_Click();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIMSHKEYUP");
  }
}

// ---------------------------------------------------------------------------------------------
// Launchers of the manual trade dialog

void frmSheetList::Option_Click() {
  // A Call without further values is the starting point. It stays that way when no cell is current
  // or the cell is empty.
  ManualPreset preset;
  preset.instrument = ManualPreset::Instrument::Call;
  try {
    const QModelIndex current = MSHFlexGrid1->currentIndex();
    const QString text = current.isValid() ? grid_->text(current.row(), current.column()) : "";
    if (!text.isEmpty() && text != QLatin1String("Strike")) {
      preset.strike = text.toStdString();
      // Columns 1, 2 and 4 of the current row supply type, quantity and price. "CE" gives a Call
      // and any other type a Put: a row with CE, 50 and 12.50 opens the dialog as a Call with
      // quantity 50 and price 12.50.
      preset.quantity = grid_->text(current.row(), 2).toStdString();
      preset.price = grid_->text(current.row(), 4).toStdString();
      preset.instrument = grid_->text(current.row(), 1) == QLatin1String("CE")
                              ? ManualPreset::Instrument::Call
                              : ManualPreset::Instrument::Put;
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIOPTCLK");
  }
  // The call stands outside the try, so the dialog opens even when the row could not be read, with
  // whatever had been filled in by then.
  ctx_.launchers.showManual(preset);
}

void frmSheetList::Future_Click() {
  ManualPreset preset;
  preset.instrument = ManualPreset::Instrument::Future;
  preset.quantity = txtFuture->text().toStdString();
  try {
    // The price is converted from the market box to a number and back, so the dialog receives a
    // normalised text. If that fails, the error is logged and the dialog opens without this price.
    preset.price = decimalText(value(txtMarket));
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIFUTCLK");
  }
  ctx_.launchers.showManual(preset);
}

void frmSheetList::Equity_Click() {
  ManualPreset preset;
  preset.instrument = ManualPreset::Instrument::Equity;
  try {
    preset.price = decimalText(value(txtMarket));
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIEQUCLK");
  }
  ctx_.launchers.showManual(preset);
}

// ---------------------------------------------------------------------------------------------
// Opening and valuation

void frmSheetList::reportFailure(const std::string& tag, const std::exception_ptr& error) {
  // The stored exception is thrown again here only to find out its type. The description of a
  // QuillonError is preferred, then what() of a standard exception, and anything else keeps the
  // default text.
  std::string description = "Unknown failure";
  try {
    std::rethrow_exception(error);
  } catch (const QuillonError& e) {
    description = e.description();
  } catch (const std::exception& e) {
    description = e.what();
  } catch (...) {
  }
  const std::string text = caption_ + " : " + description;
  // A failure that repeats on every refresh is logged and shown once.
  if (text == lastFailure_) return;
  // Only the latest text is remembered, and the tag is not part of the comparison. A successful
  // RefreshFlexGrids or a new load clears it, so a failure that returns after a recovery is logged
  // and shown again.
  lastFailure_ = text;
  ctx_.state.poLog.LogError(error, tag);
  ctx_.state.app.setStatusText(1, text);
}

void frmSheetList::OpenSheet() {
  AppState& state = ctx_.state;
  const std::string key = sheetKey();
  // Besides the empty key, the plain word "Sheet" counts as no selection. This path returns before
  // the grid is unlocked, so the grid stays disabled until a real sheet is opened.
  if (key.empty() || key == "Sheet") {
    state.app.MsgBox("Select a Sheet First", MsgButtons::OK, MsgIcon::None, "Sheet Open");
    return;
  }
  try {
    const std::string symbol = symbolOfKey(key);
    // Without these parameters varLotSize and varExpMargin keep the 0 that resetForLoad gave them
    // on the way through Load. reportFailure only reports, so the rest of the row is still read.
    if (const auto p = ReadSymbolParameters(state, symbol)) {
      varLotSize = p->LotSize;
      varExpMargin = p->ExpMargin;
    } else {
      // The sheet opens all the same; its totals need the lot size and report it.
      reportFailure("SHEETOPEN", std::make_exception_ptr(QuillonError(
                                     3021, "QUILLON2007", "No ScriptMaster row for " + symbol)));
    }
    const SheetOpeningRow row = ReadSheetOpeningRow(state, key);
    setText(txtSymbol, row.Sheet);
    // The table holds pointers into row, so row has to live until the loop below has copied the
    // texts into the boxes.
    const std::pair<QLineEdit*, const std::string*> boxes[] = {{txtBalance, &row.Balance},
                                                               {txtExpTotal, &row.Expense},
                                                               {txtExpFuture, &row.ExpFuture},
                                                               {txtExpEquity, &row.ExpEquity},
                                                               {txtExpOption, &row.ExpOptions},
                                                               {txtMarket, &row.Market},
                                                               {txtCallIV, &row.CallIV},
                                                               {txtPutIV, &row.PutIV},
                                                               {txtDelta, &row.Delta},
                                                               {txtGamma, &row.Gamma},
                                                               {txtVega, &row.Vega},
                                                               {txtTheta, &row.Theta},
                                                               {txtRho, &row.Rho},
                                                               {txtFuture, &row.Future},
                                                               {txtFutureTraded, &row.Traded},
                                                               {txtEquity, &row.Equity},
                                                               {txtEquityTraded, &row.ETraded},
                                                               {txtFutureGainR, &row.FutR},
                                                               {txtEquityGainR, &row.EquR},
                                                               {txtCallGainR, &row.CallR},
                                                               {txtPutGainR, &row.PutR}};
    for (const auto& [b, text] : boxes) setText(b, *text);
    setText(txtExpiry, row.Expiry);
    // The row holds the rate in percent and the valuation receives a fraction: 7.5 becomes 0.075.
    varIntRate = row.IntRate / 100;
    varDivYield = 0;
    const Date today = state.today();
    setText(txtToday, formatDate(today));
    const auto expiryDate = parseDate(row.Expiry);
    // A sheet without a readable expiry date cannot be opened. The exception goes to the handler
    // below, which unlocks the grid and reports it; the boxes already written keep their texts,
    // and no refresh is started.
    if (!expiryDate) {
      throw QuillonError(errnum::TypeMismatch, "QUILLON2007", "Type mismatch");
    }
    // An expiry in the past counts as zero days: three days after expiry the difference is -3 and
    // the box shows 0.
    const double days = Max(0, daysBetween(today, *expiryDate));
    setText(txtDays, decimalText(days));
    for (QLineEdit* b :
         {txtPremiumGain, txtFutureGainU, txtEquityGainU, txtCallGainU, txtPutGainU}) {
      setText(b, "0");
    }
    setText(txtLotSize, decimalText(varLotSize));
    // These are the values that applyInput compares with. They are taken from the boxes just
    // filled, so that passing through an unchanged box does not count as a new input. Without them
    // the values of an earlier sheet would be the yardstick.
    varLastDays = value(txtDays);
    varLastMarket = value(txtMarket);
    varLastCallIV = whole(value(txtCallIV));
    varLastPutIV = value(txtPutIV);
    StoreSheetDays(state, key, whole(value(txtDays)));
    for (QLineEdit* b : {txtMarket, txtDays, txtCallIV, txtPutIV}) b->setEnabled(true);
    MSHFlexGrid1->setEnabled(true);
  } catch (...) {
    MSHFlexGrid1->setEnabled(true);
    reportFailure("SHEETOPEN", std::current_exception());
    return;
  }
  boolRefreshTempSheet = true;
  boolRefreshMainForm = true;
  RefreshFlexGrids();
}

// Does the work that the two flags ask for. A flag is lowered only after its stage has succeeded,
// so a failed stage is tried again at the next call. If the valuation succeeds and the totals
// fail, the next call runs the totals alone. The sheet list is refreshed in every case, even after
// a failure or without a sheet.
void frmSheetList::RefreshFlexGrids() {
  if (!sheetKey().empty()) {
    try {
      if (boolRefreshTempSheet) {
        // Tells the valuation whether the totals will run straight after it. It is lowered again
        // on both ways out, because RefreshTempSheet reads it as a member and a leftover true
        // would make a later, separate valuation expect totals that do not follow.
        totalsFollow_ = boolRefreshMainForm;
        try {
          RefreshTempSheet();
        } catch (...) {
          totalsFollow_ = false;
          throw;
        }
        totalsFollow_ = false;
        boolRefreshTempSheet = false;
      }
      if (boolRefreshMainForm) {
        RefreshMainForm();
        boolRefreshMainForm = false;
      }
      lastFailure_.clear();
    } catch (...) {
      reportFailure("SHEETREFRESH", std::current_exception());
    }
  }
  // The boxes and the grid whose texts changed repaint themselves at the next pump of events.
  ctx_.main.RefreshSheetList();
}

void frmSheetList::RefreshTempSheet() {
  AppState& state = ctx_.state;
  const std::string key = sheetKey();
  if (key.empty()) {
    state.app.MsgBox("First Load a Sheet", MsgButtons::OK);
    return;
  }
  // The valuation receives the key and the rate but none of the numbers in the input boxes. New
  // inputs therefore have to be stored first, as applyInput does, or the texts returned here would
  // not reflect them.
  SheetValuation v = RefreshSheetValuation(state, key, varIntRate, totalsFollow_);
  // Kept for the RefreshMainForm call that follows, which takes it out and leaves nothing behind.
  dnAhead_ = std::move(v.ahead);
  setText(txtMarket, v.Market);
  setText(txtDays, v.Days);
  setText(txtCallIV, v.CallIV);
  setText(txtPutIV, v.PutIV);
  setText(txtDelta, v.totals.Delta);
  setText(txtGamma, v.totals.Gamma);
  setText(txtTheta, v.totals.Theta);
  setText(txtVega, v.totals.Vega);
  setText(txtRho, v.totals.Rho);
}

// ---------------------------------------------------------------------------------------------
// Totals

void frmSheetList::RefreshMainForm() {
  // What the valuation just run wrote ahead holds for this refresh only, whatever becomes of it.
  const std::optional<DeltaNeutralAhead> ahead = std::exchange(dnAhead_, std::nullopt);
  AppState& state = ctx_.state;
  const std::string key = sheetKey();
  TotalsInputs in;
  // The Greeks are read back from the boxes that RefreshTempSheet has written. The valuation must
  // therefore run before the totals, and the totals work with the numbers as displayed.
  in.Delta = value(txtDelta);
  in.Gamma = value(txtGamma);
  in.Vega = value(txtVega);
  in.Theta = value(txtTheta);
  in.Rho = value(txtRho);
  in.InitMargin = value(txtInitMargin);
  in.LotSize = varLotSize;
  in.ExpMargin = varExpMargin;
  // in.ahead points to the local copy above, which lives until the end of this method and so
  // outlasts the call that uses it. Without such a value the pointer is left as TotalsInputs sets
  // it.
  if (ahead) in.ahead = &*ahead;
  // Steps 1 to 13 and the stored row of step 16, in the engine.
  const SheetTotals t = RefreshSheetTotals(state, key, in);
  const std::pair<QLineEdit*, const std::string*> boxes[] = {
      {txtMarket, &t.Market},
      {txtCallIV, &t.CallIV},
      {txtPutIV, &t.PutIV},
      {txtDays, &t.Days},
      {txtFuture, &t.Future},
      {txtFutureTraded, &t.FutureTraded},
      {txtEquity, &t.Equity},
      {txtEquityTraded, &t.EquityTraded},
      {txtExpTotal, &t.ExpTotal},
      {txtExpFuture, &t.ExpFuture},
      {txtExpEquity, &t.ExpEquity},
      {txtExpOption, &t.ExpOption},
      {txtExposure, &t.Exposure},
      {txtPremiumGain, &t.PremiumGain},
      {txtCallGainU, &t.CallGainU},
      {txtPutGainU, &t.PutGainU},
      {txtFutureGainU, &t.FutureGainU},
      {txtEquityGainU, &t.EquityGainU},
      {txtCallGainR, &t.CallGainR},
      {txtPutGainR, &t.PutGainR},
      {txtFutureGainR, &t.FutureGainR},
      {txtEquityGainR, &t.EquityGainR},
      {txtBalance, &t.Balance},
      {txtNetBalance, &t.NetBalance},
      {txtCallLong, &t.CallLong},
      {txtCallShort, &t.CallShort},
      {txtCallNet, &t.CallNet},
      {txtPutLong, &t.PutLong},
      {txtPutShort, &t.PutShort},
      {txtPutNet, &t.PutNet},
      {txtDeltaNeutral, &t.DeltaNeutral},
      {txtDNFuture, &t.DNFuture},
      {txtDNEquity, &t.DNEquity},
  };
  for (const auto& [b, text] : boxes) setText(b, *text);
  // 14, 15. The grid re-read; the boxes written above show their new texts at the pump below.
  CheckMiniMax();
  // 17 to 20.
  state.app.DoEvents();
  // The colours come after the aggregation because they are derived from the box texts; colouring
  // earlier would miss whatever is written to the aggregate boxes in this step.
  AggregateGreeks(state, key);
  ColorTextBoxes();
  ctx_.main.RefreshSheetList();
}

// ---------------------------------------------------------------------------------------------
// Input boxes

void frmSheetList::txtMarket_LostFocus() { applyInput(InputBox::Market); }
void frmSheetList::txtDays_LostFocus() { applyInput(InputBox::Days); }
void frmSheetList::txtCallIV_LostFocus() { applyInput(InputBox::CallIV); }
void frmSheetList::txtPutIV_LostFocus() { applyInput(InputBox::PutIV); }

void frmSheetList::applyInput(InputBox which) {
  // Common handling for the four input boxes: read the number, check it, compare it with the
  // remembered value and, if it differs, store the inputs and raise both flags. RefreshFlexGrids
  // at the end does the work when flags are raised; with none raised it only refreshes the sheet
  // list.
  AppState& state = ctx_.state;
  QLineEdit* b = which == InputBox::Market   ? txtMarket
                 : which == InputBox::Days   ? txtDays
                 : which == InputBox::CallIV ? txtCallIV
                                             : txtPutIV;
  try {
    const auto n = readNumber(b->text().toStdString());
    std::optional<double> test;
    if (n) {
      if (which == InputBox::Market) {
        test = roundEven(*n, 2);
      } else if (std::fabs(*n) < 2147483647.5) {
        test = whole(*n);
      }
    }
    if (!test) {
      setText(b, "0");
      state.app.MsgBox("Input Numeric Value", MsgButtons::OK);
    } else if (which == InputBox::Market && *n > 100000) {
      setText(b, "100000");
      state.app.MsgBox("Max Market Value = 100000", MsgButtons::OK);
    } else {
      // A reference to the remembered value of this box, so the assignment further down updates
      // the right member without another case distinction.
      double& remembered = which == InputBox::Market   ? varLastMarket
                           : which == InputBox::Days   ? varLastDays
                           : which == InputBox::CallIV ? varLastCallIV
                                                       : varLastPutIV;
      if (*test != remembered) {
        if (which == InputBox::Days) {
          const auto expiry = parseDate(txtExpiry->text().toStdString());
          if (!expiry) throw QuillonError(errnum::TypeMismatch, "QUILLON2007", "Type mismatch");
          // The day count is also a date: Today is set to the expiry minus the days typed. With an
          // expiry on the 30th and 5 days the box shows the 25th. This comes before the flags are
          // raised, so an unreadable expiry leaves nothing stored.
          setText(txtToday, formatDate(addDays(*expiry, -static_cast<int>(*test))));
        }
        boolRefreshTempSheet = true;
        boolRefreshMainForm = true;
        remembered = which == InputBox::PutIV ? *n : *test;
        storeInputs();
      }
    }
  } catch (...) {
    reportFailure("SHEETINPUT", std::current_exception());
  }
  RefreshFlexGrids();
}

void frmSheetList::storeInputs() {
  // All four inputs are written together, not just the one that changed, so the stored set matches
  // the boxes.
  StoreSheetInputs(ctx_.state, sheetKey(), value(txtMarket), value(txtDays), value(txtCallIV),
                   value(txtPutIV));
}

// ---------------------------------------------------------------------------------------------
// Grid view and colours

void frmSheetList::applyColumnWidths() {
  // Runs at load and again whenever CheckMiniMax has bound the grid anew. A width of 0 hides the
  // column and skips the sizing; the other widths are minimum values that fittedColumnWidth may
  // exceed.
  for (int c = 0; c < static_cast<int>(kColumnTwips.size()); ++c) {
    const int twips = kColumnTwips[static_cast<size_t>(c)];
    MSHFlexGrid1->setColumnHidden(c, twips == 0);
    // A column is never narrower than its heading or the text of a row in view.
    if (twips > 0) {
      MSHFlexGrid1->setColumnWidth(
          c, fittedColumnWidth(*MSHFlexGrid1, c, twipsToPixels(twips, MSHFlexGrid1)));
    }
  }
}

void frmSheetList::CheckMiniMax() {
  try {
    // Ticked shows the rows that ReadStrikeGrid returns for open positions, unticked shows all of
    // them. The same switch selects the colour rules further down and is remembered in
    // shownOpenRows_.
    const bool openRows = chkMiniMax->isChecked();
    RowSet stored = ReadStrikeGrid(ctx_.state, caption_.empty() ? sheetKey() : caption_, openRows);
    // A cell whose stored value is the one shown keeps its text; only the others are formatted.
    const bool sameShape = openRows == shownOpenRows_ && stored.columns == shown_.columns &&
                           stored.rows.size() == shown_.rows.size() &&
                           grid_->rowCount() == static_cast<int>(stored.rows.size());
    QStringList header;
    for (const std::string& c : stored.columns) header << QString::fromStdString(c);
    std::vector<std::vector<StrikeGridModel::Cell>> rows(stored.rows.size());
    for (size_t r = 0; r < stored.rows.size(); ++r) {
      const auto& storedRow = stored.rows[r];
      auto& row = rows[r];
      row.resize(storedRow.size());
      for (size_t c = 0; c < storedRow.size(); ++c) {
        // sameShape has to be tested first: it ensures that the row r and column c also exist in
        // shown_ and in the grid model before they are looked up.
        if (sameShape && storedRow[c] == shown_.rows[r][c]) {
          row[c].text = grid_->cell(static_cast<int>(r), static_cast<int>(c)).text;
        } else {
          row[c].text = cellTextOf(storedRow[c], c);
        }
      }
    }
    // The colour rules read the finished texts, so they run after the cells are formatted and
    // before the rows are moved into the model.
    if (openRows) {
      TempColorTempSheet(rows);
    } else {
      ColorTempSheet(rows);
    }
    // The cells that changed are repainted at the next pump of events; the grid is bound anew
    // only when its rows or columns are others.
    const QModelIndex current = MSHFlexGrid1->currentIndex();
    if (grid_->update(header, std::move(rows))) {
      applyColumnWidths();
      // Binding the grid anew loses the current cell. It is put back by its row and column,
      // provided that both still exist; after a change from 40 rows to 5, a current row 12 is not
      // restored.
      if (current.isValid() && current.row() < grid_->rowCount() &&
          current.column() < grid_->columnCount()) {
        MSHFlexGrid1->setCurrentIndex(grid_->index(current.row(), current.column()));
      }
    }
    // shown_ is replaced only after the grid has taken the rows. When reading or formatting
    // throws, the grid and shown_ both keep the previous contents and still match for the next
    // comparison.
    shown_ = std::move(stored);
    shownOpenRows_ = openRows;
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIMINMAX");
  }
}

QString frmSheetList::cellTextOf(const CellValue& stored, size_t column) {
  std::string text = cellText(stored);
  // Formats only columns that have a decimal count and a text that is a number. In column 3, with
  // two decimals, "12.5" becomes "12.50"; "CE" in column 1 stays as it is. An empty cell stays
  // empty and does not turn into a zero.
  if (column < kColumnDecimals.size() && kColumnDecimals[column] >= 0 && !text.empty()) {
    if (const auto n = readNumber(text)) text = formatFixed(*n, kColumnDecimals[column]);
  }
  return qs(text);
}

void frmSheetList::ColorTempSheet(GridRows& rows) { colourRows(rows, false); }
void frmSheetList::TempColorTempSheet(GridRows& rows) { colourRows(rows, true); }

void frmSheetList::colourRows(GridRows& rows, bool openRowsView) {
  if (sheetKey().empty()) return;
  for (size_t r = 0; r < rows.size(); ++r) {
    auto& row = rows[r];
    const size_t columns = row.size();
    // Grid rows count from 1 below the header.
    const size_t gridRow = r + 1;
    QColor rowColour;
    // In the full view every second row is green: r = 0 is grid row 1 and keeps its default
    // colour, r = 1 is grid row 2 and turns green. In the view of open rows the type decides
    // instead, yellow for CE and green for PE.
    if (!openRowsView) {
      if (gridRow % 2 == 0) rowColour = kGreen;
    } else if (columns > 1) {
      const QString& type = row[1].text;
      if (type == QLatin1String("CE")) rowColour = kYellow;
      if (type == QLatin1String("PE")) rowColour = kGreen;
    }
    if (rowColour.isValid()) {
      for (auto& cell : row) cell.colour = rowColour;
    }
    // Columns 2 and 3 are coloured after the row, so their colour wins. A PE row with -50 units in
    // the open view is green with these two cells red. Zero units give aqua in the full view, but
    // keep the row's colour in the open view.
    if (columns > 3) {
      const double units = toNumber(row[2].text.toStdString());
      QColor unitsColour;
      if (units < 0) {
        unitsColour = kRed;
      } else if (!openRowsView || units > 0) {
        unitsColour = kAqua;
      }
      if (unitsColour.isValid()) {
        row[2].colour = unitsColour;
        row[3].colour = unitsColour;
      }
    }
  }
}

void frmSheetList::setBoxColour(QLineEdit* b, const QColor& colour) {
  auto& current = boxColours_[b];
  // Setting a palette causes a repaint even when the colour is the same, so an unchanged colour
  // ends here. Colours must be changed through this method; a palette set directly would leave
  // boxColours_ out of date and a later change could be skipped.
  if (current == colour.rgb()) return;
  current = colour.rgb();
  QPalette p = b->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Text, colour);
  }
  b->setPalette(p);
}

// Zero counts as positive: only values below zero turn red.
void frmSheetList::colourBySign(QLineEdit* b) { setBoxColour(b, value(b) < 0 ? kRed : kAqua); }

// The sign of the units colours both boxes, and the sign of the price is not looked at. A position
// of -50 at 101.25 shows both numbers in red.
void frmSheetList::colourPair(QLineEdit* units, QLineEdit* price) {
  const QColor c = value(units) < 0 ? kRed : kAqua;
  setBoxColour(units, c);
  setBoxColour(price, c);
}

void frmSheetList::ColorTextBoxes() {
  // Runs over the boxes whose colour depends on their sign. The long and short option units are
  // not among them and keep the fixed colours from buildControls, as do the four input boxes.
  for (QLineEdit* b :
       {txtInitMargin, txtExposure, txtExpFuture, txtExpEquity, txtExpOption, txtExpTotal,
        txtPremiumGain, txtFutureGainU, txtFutureGainR, txtEquityGainU, txtEquityGainR,
        txtCallGainU, txtCallGainR, txtPutGainU, txtPutGainR, txtBalance, txtNetBalance}) {
    colourBySign(b);
  }
  colourPair(txtFuture, txtFutureTraded);
  colourPair(txtFutureAgg, txtFutureTradedAgg);
  colourPair(txtEquity, txtEquityTraded);
  colourPair(txtEquityAgg, txtEquityTradedAgg);
  // The average prices are brought to two decimals here, for example 101.5 to "101.50". The
  // aggregate ones are included, so this has to follow the step that fills them.
  for (QLineEdit* b : {txtFutureTraded, txtEquityTraded, txtFutureTradedAgg, txtEquityTradedAgg}) {
    setText(b, formatFixed(value(b), 2));
  }
  for (QLineEdit* b :
       {txtDeltaNeutral, txtDNFuture, txtDNEquity, txtDeltaNeutralAgg, txtDNFutureAgg,
        txtDNEquityAgg, txtCallNet, txtPutNet, txtDelta, txtGamma, txtVega, txtTheta, txtRho}) {
    colourBySign(b);
  }
}

// Brings the two sources and their file lists in line with the online switch. Online, both sources
// and lists are locked, because loadTradeFiles works out the file names itself. Offline, the user
// picks files from the lists. The key must already be in its box, since index sheets are treated
// differently.
void frmSheetList::CheckOnline() {
  try {
    const bool index = isIndexSheet();
    auto setList = [this](int i, bool on) {
      QListView* v = fileLoad[static_cast<size_t>(i)];
      v->setEnabled(on);
      v->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    };
    if (!chkOnline->isChecked()) {
      chkLoad[0]->setEnabled(true);
      chkLoad[0]->setChecked(true);
      setList(0, true);
      if (!index) {
        chkLoad[1]->setEnabled(true);
        chkLoad[1]->setChecked(true);
        setList(1, true);
      } else {
        // For an index sheet the second source is only disabled and its tick is left as it was.
        // That is why loadTradeFiles asks for isEnabled as well as isChecked.
        chkLoad[1]->setEnabled(false);
        setList(1, false);
      }
    } else {
      chkLoad[0]->setChecked(true);
      chkLoad[0]->setEnabled(false);
      if (!index) chkLoad[1]->setChecked(true);
      chkLoad[1]->setEnabled(false);
      setList(0, false);
      setList(1, false);
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDIONLINECLK");
  }
}

// ---------------------------------------------------------------------------------------------
// Trade-file loads

void frmSheetList::Load_Click() { loadTradeFiles(LoadKind::UserStarted); }

void frmSheetList::timedLoad() { loadTradeFiles(LoadKind::Timed); }

void frmSheetList::loadTradeFiles(LoadKind kind) {
  // boolLoad is true while TradeLoadSheetText reads a file. Its message boxes and refreshes let
  // events run, so F8 or a timer can arrive here in the middle; the request is then dropped, not
  // queued.
  if (boolLoad) return;
  AppState& state = ctx_.state;
  setCursor(Qt::WaitCursor);
  state.app.setBusyPointer(true);
  try {
    if (chkOnline->isChecked()) {
      // Folder, name pattern and source share an index: the first pattern with today's date is
      // looked for in the first folder, the second in the second. A file that is not found is
      // named in the status bar, and the other one is still tried.
      const std::array<std::string, 2> names{
          DailyTradeFileName(state.varSettingFormat1, state.today()),
          DailyTradeFileName(state.varSettingFormat2, state.today())};
      for (size_t i = 0; i < 2; ++i) {
        if (const auto path = FindTradeFile(folders_[i], names[i])) {
          LoadTradeRecordsAndRefresh(state, *path, kind);
        } else {
          state.app.setStatusText(
              1, "File Not Found : " + names[i] + " " + chkLoad[i]->text().toStdString());
        }
      }
    } else {
      for (size_t i = 0; i < 2; ++i) {
        if (!chkLoad[i]->isEnabled() || !chkLoad[i]->isChecked()) continue;
        const std::string file = selectedTradeFile(static_cast<int>(i));
        if (file.empty()) continue;
        const std::filesystem::path path = std::filesystem::path(folders_[i]) / file;
        std::error_code ec;
        // The overload with an error code does not throw. A file that has vanished since it was
        // selected is skipped, and the next source still gets its turn.
        if (std::filesystem::is_regular_file(path, ec)) {
          LoadTradeRecordsAndRefresh(state, path.string(), kind);
        }
      }
    }
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MDILOADCLK");
  }
  // The handler above swallows every exception, so these lines run after a failure as well and the
  // busy pointer does not stay on.
  state.app.setBusyPointer(false);
  unsetCursor();
}

void frmSheetList::mnuLoadTradeFile_Click() {
  try {
    // An unset chooser is treated like a cancelled dialog; calling an empty std::function would
    // throw.
    const auto file = chooseTradeFile ? chooseTradeFile() : std::nullopt;
    if (!file) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(*file, ec)) {
      LoadTradeRecordsAndRefresh(ctx_.state, *file);
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MDILOADTRADEFILE");
  }
}

void frmSheetList::TradeLoadSheetText(const std::string& strFile) {
  AppState& state = ctx_.state;
  try {
    // Reads one trade file and posts the records that belong to this sheet. Each record passes a
    // series of checks, and one that fails is skipped without stopping the file; an exception ends
    // the whole load and is logged. The window's own market and day boxes take part in the
    // process, so the sheet must be open.
    TradeFileReader in(strFile);
    const std::string key = sheetKey();
    const std::string symbol = symbolOfKey(key);
    int32_t market = whole(value(txtMarket));
    bool marketTaken = false;
    // Raised for the duration of the loop and lowered on both ways out below. If it stayed up,
    // loadTradeFiles would turn down every later request from this window.
    boolLoad = true;
    TradeRecord rec;
    while (in.nextRecord(rec)) {
      const auto expiry = parseDate(txtExpiry->text().toStdString());
      if (rec.kind == TradeKind::Equity) {
        // Equity trades have no expiry and are matched by symbol, so they fit each sheet of that
        // symbol. Other contracts must begin with the sheet's key, which is what rfind at position
        // 0 tests, and must carry the same expiry date as the box.
        if (rec.symbol != symbol) continue;
      } else {
        if (rec.contract.rfind(key, 0) != 0) continue;
        const auto recordExpiry = parseDate(rec.expiry);
        if (!recordExpiry || !expiry || *recordExpiry != *expiry) continue;
      }
      if (rec.sign == 0) {
        state.app.MsgBox("Not valid.", MsgButtons::OK);
        continue;
      }
      if (rec.defect != RecordDefect::None) continue;
      // An equity trade is looked up under the first sheet of its symbol, whichever sheet is
      // loading, and other trades under this sheet. The lookup comes before posting, so reading
      // the same file again does not book its trades twice.
      const std::string bookSheet =
          rec.kind == TradeKind::Equity ? FirstSheetOfSymbol(state, key) : key;
      if (AlreadyLoaded(state.db, bookSheet, rec)) continue;
      // Only equity records can get here without a readable expiry, because the others have
      // already been skipped above. The day count below cannot be worked out without it, so the
      // load ends.
      if (!expiry) throw QuillonError(errnum::TypeMismatch, "QUILLON2007", "Type mismatch");
      const int days = daysBetween(rec.tradeDate, *expiry);
      // A trade dated after the sheet's expiry gives a negative day count and is not booked.
      if (days < 0) continue;
      if (rec.Dated != txtToday->text().toStdString()) {
        // Moves the sheet to the trade's date through the same path as a typed day count. With an
        // expiry on the 30th and a trade on the 24th, 6 goes into the day box and applyInput sets
        // Today to the 24th, stores the inputs and refreshes, all before the trade is posted.
        setText(txtDays, std::to_string(days));
        txtDays_LostFocus();
      }
      varLoadDate = rec.Timed;
      const PostOutcome outcome = PostTradeRecord(state, rec, key);
      if (outcome == PostOutcome::NotValid) {
        state.app.MsgBox("Not valid.", MsgButtons::OK);
        continue;
      }
      if (outcome == PostOutcome::Refused) {
        state.app.MsgBox("Invalid", MsgButtons::OK);
        continue;
      }
      // The first future or equity record that was actually posted gives the market value; later
      // ones do not change it. Records that were refused have already left the loop body.
      if (rec.kind != TradeKind::Option && !marketTaken) {
        market = whole(rec.Price);
        marketTaken = true;
      }
    }
    // The market is stored once, after the last record. A file with nothing but options for this
    // sheet leaves the stored value untouched.
    if (marketTaken) StoreSheetMarket(state, key, market);
    update();
    RefreshFlexGrids();
    boolLoad = false;
    const std::string now = state.nowText();
    state.app.setStatusText(2, "Last Loaded : " + now + " [" + key + "]");
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "SHEETTRADELOAD");
    boolLoad = false;
  }
}

}  // namespace quillon
