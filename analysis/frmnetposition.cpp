/*
 * Shows a window that computes net positions between two picked dates, lists them in a grid and
 * exports that grid as a workbook. The constructor builds the widgets and ends with Form_Load,
 * which sets both dates to the state's today and then runs the same handler as the OK button. That
 * handler builds the positions through the shared application state, reads them back and binds
 * them to the grid. Export copies the cells on display and does not query the positions again.
 */
#include "frmnetposition.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "gridhelpers.h"
#include "netposition.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "workbookwriter.h"

namespace quillon {

namespace {

constexpr const char* kSumColumns =
    "BuyQty,BuyValue,SellQty,SellValue,NetQty,NetValue,MTMVPosition,MTMG_L";
constexpr const char* kTextColumns = "Symbol,Sheet,Expiry,C_P";

// The month and day go through unsigned before they become the int that QDate takes.
QDate toQDate(const Date& d) {
  return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
               static_cast<int>(static_cast<unsigned>(d.day())));
}

// "27012011" for 27/01/2011.
std::string compactDate(const Date& d) {
  // The cuts rely on two-digit days and months with one separator after each: in "27/01/2011" they
  // take "27", "01" and "2011". Without the slashes the result can be part of a file name.
  std::string s = formatDate(d);
  return s.substr(0, 2) + s.substr(3, 2) + s.substr(6);
}

}  // namespace

frmNetPosition::frmNetPosition(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmNetPosition");
  setWindowTitle("Net Position");
  SetUpOwnedWindow(*this, TitleButtons::MinimiseMaximiseClose);

  auto* Label1 = new QLabel("From Date :", this);
  Label1->setObjectName("Label1");
  DTPicker1_ = new QDateEdit(this);
  DTPicker1_->setObjectName("DTPicker1");
  auto* Label2 = new QLabel("To Date :", this);
  Label2->setObjectName("Label2");
  DTPicker2_ = new QDateEdit(this);
  DTPicker2_->setObjectName("DTPicker2");
  for (QDateEdit* picker : {DTPicker1_, DTPicker2_}) {
    picker->setDisplayFormat("dd/MM/yyyy");
    picker->setCalendarPopup(true);
  }
  Label1->setBuddy(DTPicker1_);
  Label2->setBuddy(DTPicker2_);
  cmdOK_ = new QPushButton("&OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdExport_ = new QPushButton("&Export", this);
  cmdExport_->setObjectName("cmdExport");
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");
  MSHFlexGrid1_ = new FlexGrid(this);
  MSHFlexGrid1_->setObjectName("MSHFlexGrid1");
  // Qt emits customContextMenuRequested, which the Copy menu below depends on, only under this
  // policy.
  MSHFlexGrid1_->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* top = new QHBoxLayout;
  top->addWidget(Label1);
  top->addWidget(DTPicker1_);
  top->addSpacing(12);
  top->addWidget(Label2);
  top->addWidget(DTPicker2_);
  top->addSpacing(12);
  top->addWidget(cmdOK_);
  top->addWidget(cmdExport_);
  top->addWidget(cmdExit_);
  top->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(MSHFlexGrid1_, 1);

  connect(cmdOK_, &QPushButton::clicked, this, &frmNetPosition::cmdOK_Click);
  connect(cmdExport_, &QPushButton::clicked, this, &frmNetPosition::cmdExport_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
  connect(MSHFlexGrid1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* copy = menu.addAction("Copy");
    copy->setObjectName("mnuCopy");
    // exec returns null when the menu is dismissed, so the comparison fails and nothing is copied.
    if (menu.exec(MSHFlexGrid1_->viewport()->mapToGlobal(at)) == copy) {
      CopyGridToClipboard(*MSHFlexGrid1_);
    }
  });

  // The dialog's own overwrite question is switched off because cmdExport_Click asks it, and does
  // so after the extension has been added to the name.
  chooseExportFile = [this](const std::string& folder,
                            const std::string& proposed) -> std::optional<std::string> {
    const QString file = AskOver(this, [&] {
      return QFileDialog::getSaveFileName(
          this, QString(), QString::fromStdString(folder + "/" + proposed + ".xlsx"),
          QStringLiteral("Excel Files (*.xlsx)"), nullptr, QFileDialog::DontConfirmOverwrite);
    });
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };

  // Or-ing the flag in keeps the other window state bits.
  setWindowState(windowState() | Qt::WindowMaximized);
  // This must stay last: it runs cmdOK_Click, which already uses both pickers and the grid.
  Form_Load();
}

frmNetPosition::~frmNetPosition() = default;

void frmNetPosition::Form_Load() {
  const QDate today = toQDate(ctx_.state.today());
  DTPicker1_->setDate(today);
  DTPicker2_->setDate(today);
  cmdOK_Click();
}

std::string frmNetPosition::pickerText(const QDateEdit& picker) const {
  return picker.date().toString("dd/MM/yyyy").toStdString();
}

// ReadNetPosition is given no dates, so BuildNetPosition has to run first for the picked range to
// take effect. Formatting follows the bind because it works on the grid's new contents.
void frmNetPosition::cmdOK_Click() {
  BuildNetPosition(ctx_.state, pickerText(*DTPicker1_), pickerText(*DTPicker2_));
  MSHFlexGrid1_->bind(ReadNetPosition(ctx_.state));
  FormatFlexGrid(*MSHFlexGrid1_, kSumColumns, kTextColumns, true);
}

// With today at 27/01/2011 the proposed name is NetPosition_27012011 in the Outputs folder.
// Cancel, an empty name, or any answer but Yes to the overwrite question ends the export before
// anything is written.
void frmNetPosition::cmdExport_Click() {
  const std::string folder = ctx_.state.installFolder + "/Outputs";
  const std::string proposed = "NetPosition_" + compactDate(ctx_.state.today());
  const std::optional<std::string> chosen =
      chooseExportFile ? chooseExportFile(folder, proposed) : std::nullopt;
  if (!chosen || chosen->empty()) return;
  std::string file = *chosen;
  // The content is a .xlsx workbook; a name typed without an extension gets that one.
  if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty()) file += ".xlsx";
  std::error_code ec;
  // The test comes after the extension is added, so it looks at the file that would really be
  // written. With the error_code overload a failed lookup does not throw but counts as "not
  // there".
  if (std::filesystem::exists(file, ec)) {
    if (ctx_.state.app.MsgBox("File Already Exists : Overwrite ?", MsgButtons::YesNo,
                              MsgIcon::Question) != MsgAnswer::Yes) {
      return;
    }
  }
  ExportNetPositionToExcel(file);
}

void frmNetPosition::ExportNetPositionToExcel(const std::string& FileName) {
  AppState& state = ctx_.state;
  try {
    WorkbookWriter book;
    const FlexGrid& grid = *MSHFlexGrid1_;
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    // Grid row r lands in sheet row r + 3, counted from 0: rows 0 and 1 take the two headings and
    // row 2 stays blank. A grid of 10 rows fills sheet rows 3 to 12, which is why rows 3 and rows
    // + 2 are made bold below.
    for (int r = 0; r < rows; ++r) {
      state.app.setStatusText(1, grid.TextMatrix(r, 0).toStdString());
      for (int c = 0; c < cols; ++c) {
        book.text(r + 3, c, grid.TextMatrix(r, c).toStdString() + " ");
      }
    }
    // A grid without columns gives 0 here, not -1, so the merges still get a valid last column.
    const int last = std::max(cols, 1) - 1;
    book.text(0, 0,
              "Tarnwell : QUILLON2007 : Net Position As on [" + formatDate(state.today()) + "]");
    book.text(1, 0,
              "From [" + pickerText(*DTPicker1_) + "]" + " To [" + pickerText(*DTPicker2_) + "]");
    book.mergeCentred(0, 0, last);
    book.mergeCentred(1, 0, last);
    book.boldRow(0);
    book.boldRow(1);
    book.boldRow(3);
    book.boldRow(rows + 2);
    book.save(FileName, state.db.path());
    state.app.setStatusText(1, "Exported : " + FileName);
  } catch (const QuillonError& e) {
    state.poLog.LogError(e, "NETPOSITIONEXPORT");
    if (e.number() == WorkbookWriter::NotCreated) {
      state.app.MsgBox("Unable to start Excel", MsgButtons::OK);
    } else {
      state.app.MsgBox(e.description(), MsgButtons::OK, MsgIcon::Critical);
    }
  } catch (const std::exception& e) {
    state.poLog.LogError(e, "NETPOSITIONEXPORT");
    state.app.MsgBox(e.what(), MsgButtons::OK, MsgIcon::Critical);
  }
}

// Escape calls reject, and passing it on to close() gives it the same path as the Exit button,
// through closeEvent.
void frmNetPosition::reject() { close(); }

// QDialog's own closeEvent would call reject, which here calls close() again, so the event is
// accepted without the base handler.
void frmNetPosition::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
