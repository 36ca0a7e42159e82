/*
 * Lets the user pick a scope and a report, prepares the data for it and opens its viewer. Each
 * report button is stored next to its ReportKind, so the chosen kind is found by looking for the
 * checked button. OK settles the scope first, then prepares the tables, and only then shows the
 * viewer that reads them.
 */
#include "frmreports.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "frmreportviewer.h"
#include "ownedwindow.h"
#include "quillonerror.h"

namespace quillon {

namespace {

// Text of blanks alone gives an empty string, which Command1_Click treats as no sheet. In " AB "
// first is 1 and last is 2, so two characters are kept.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

frmReports::frmReports(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmReports");
  setWindowTitle("Select Report");
  SetUpOwnedWindow(*this);

  auto* Frame1 = new QGroupBox("Select Sheet", this);
  Frame1->setObjectName("Frame1");
  optAllSheets_ = new QRadioButton("&All Sheets", Frame1);
  optAllSheets_->setObjectName("optAllSheets");
  optCurrentSheet_ = new QRadioButton("&Current Sheet", Frame1);
  optCurrentSheet_->setObjectName("optCurrentSheet");
  // These two buttons have Frame1 as their parent, so checking one clears the other without
  // touching the report choice below.
  optCurrentSheet_->setChecked(true);
  auto* scope = new QHBoxLayout(Frame1);
  scope->addWidget(optAllSheets_);
  scope->addWidget(optCurrentSheet_);

  struct Option {
    const char* name;
    const char* caption;
    ReportKind kind;
  };
  // The order here is the order on screen, and the first entry is the one checked at the start. A
  // new report needs just a row here for its button and for chosen().
  static const Option options[] = {
      {"optSheetSummaryOnePage", "Sheet Summar&y(One Page)", ReportKind::SheetSummaryOnePage},
      {"optSheetSummary", "Shee&t Summary(Group Wise)", ReportKind::SheetSummary},
      {"optSheetReport", "Sheet &Report", ReportKind::SheetReport},
      {"optOpenPosition", "&Open Position", ReportKind::OpenPosition},
      {"optSimulation", "&Simulation", ReportKind::Simulation},
      {"optExpenses", "&Expenses", ReportKind::Expenses},
      {"optMargin", "&Margin", ReportKind::Margin},
      {"optCallPutDetails", "Call Put Details", ReportKind::CallPutDetails},
      {"optCallPutSummury", "Call Put Summury", ReportKind::CallPutSummary},
  };
  auto* reportGroup = new QButtonGroup(this);
  auto* list = new QVBoxLayout;
  for (const Option& o : options) {
    auto* button = new QRadioButton(o.caption, this);
    button->setObjectName(o.name);
    reportGroup->addButton(button);
    list->addWidget(button);
    reports_.emplace_back(button, o.kind);
  }
  reports_.front().first->setChecked(true);

  Command1_ = new QPushButton("&OK", this);
  Command1_->setObjectName("Command1");
  Command1_->setDefault(true);
  Command2_ = new QPushButton("E&xit", this);
  Command2_->setObjectName("Command2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Command1_);
  buttons->addWidget(Command2_);

  auto* all = new QVBoxLayout(this);
  all->addWidget(Frame1);
  all->addLayout(list);
  all->addLayout(buttons);

  connect(Command1_, &QPushButton::clicked, this, &frmReports::Command1_Click);
  connect(Command2_, &QPushButton::clicked, this, &QWidget::close);
}

frmReports::~frmReports() = default;

// The return after the loop is a fallback for the case that no button is checked.
ReportKind frmReports::chosen() const {
  for (const auto& [button, kind] : reports_) {
    if (button->isChecked()) return kind;
  }
  return ReportKind::SheetSummaryOnePage;
}

void frmReports::Command1_Click() {
  ReportScope scope;
  scope.allSheets = optAllSheets_->isChecked();
  if (!scope.allSheets) {
    // With no active sheet value_or supplies an empty key, so a missing key and a blank one end in
    // the same message.
    scope.sheet = trimmed(ctx_.main.activeSheetKey().value_or(std::string()));
    if (scope.sheet.empty()) {
      ctx_.state.app.MsgBox("Load a Sheet First");
      return;
    }
  }
  const ReportKind kind = chosen();
  std::string failure;
  try {
    // The tables must be ready before showReport, since a new viewer renders from them at once. A
    // false result ends the command with no message from here.
    if (!PrepareReport(ctx_.state, kind, scope)) return;
    // The viewer belongs to the main window and not to this dialog, so it can stay open after the
    // dialog is gone.
    frmReportViewer::showReport(ctx_, kind, scope, ctx_.main.mainWidget());
    return;
  } catch (const QuillonError& e) {
    ctx_.state.poLog.LogError(e, "FRMREPORTS");
    failure = e.description();
  } catch (const std::exception& e) {
    ctx_.state.poLog.LogError(e, "FRMREPORTS");
    failure = e.what();
  }
  // Reached only after a caught exception, because both normal paths return inside the try block.
  ctx_.state.app.MsgBox(failure, MsgButtons::OK, MsgIcon::Critical);
}

// Sends Escape through close(), so that closeEvent runs for it too.
void frmReports::reject() { close(); }

void frmReports::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
