#include "frmscriptmaster.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include "dates.h"
#include "gridhelpers.h"
#include "numbers.h"
#include "ownedwindow.h"
#include "selectallonfocus.h"

namespace quillon {

frmScriptMaster::frmScriptMaster(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmScriptMaster");
  setWindowTitle("Script Master");
  SetUpOwnedWindow(*this);

  auto* frame = new QGroupBox("Script Master", this);
  MSHFlexGrid1 = new FlexGrid(frame);
  MSHFlexGrid1->setObjectName("MSHFlexGrid1");
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(MSHFlexGrid1);

  Text1 = new QComboBox(this);
  Text1->setObjectName("Text1");
  Text1->setEditable(true);
  Text1->setInsertPolicy(QComboBox::NoInsert);
  Text1->setCompleter(nullptr);
  const std::array<const char*, 5> captions = {"Lot Size :", "Exposur Margin :", "Future Margin :",
                                               "Option Margin :", "Second Line Margin :"};
  auto* form = new QGridLayout;
  form->addWidget(new QLabel("Symbol :", this), 0, 0);
  form->addWidget(Text1, 0, 1);
  for (int i = 0; i < 5; ++i) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString("Text%1").arg(i + 2));
    box->setAlignment(Qt::AlignRight);
    box->installEventFilter(this);
    numberBoxes[static_cast<size_t>(i)] = box;
    form->addWidget(new QLabel(captions[static_cast<size_t>(i)], this), i + 1, 0);
    form->addWidget(box, i + 1, 1);
    connect(box, &QLineEdit::textChanged, this, [this, i] { numberEdited(i); });
  }

  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* cmdAdd1 = button("cmdAdd1", "&Add");
  QPushButton* cmdUpdate1 = button("cmdUpdate1", "&Update");
  QPushButton* cmdDelete1 = button("cmdDelete1", "&Delete");
  QPushButton* cmdDeleteAll1 = button("cmdDeleteAll1", "Delete A&ll");
  QPushButton* cmdCancel1 = button("cmdCancel1", "&Cancel");
  QPushButton* cmdPrint = button("cmdPrint", "Print");
  QPushButton* cmdExport = button("cmdExport", "Export");
  auto* buttons = new QGridLayout;
  buttons->addWidget(cmdAdd1, 0, 0);
  buttons->addWidget(cmdUpdate1, 0, 1);
  buttons->addWidget(cmdDelete1, 1, 0);
  buttons->addWidget(cmdDeleteAll1, 1, 1);
  buttons->addWidget(cmdPrint, 2, 0);
  buttons->addWidget(cmdExport, 2, 1);
  buttons->addWidget(cmdCancel1, 3, 0, 1, 2);

  auto* side = new QVBoxLayout;
  side->addLayout(form);
  side->addStretch(1);
  side->addLayout(buttons);
  auto* all = new QHBoxLayout(this);
  all->addWidget(frame, 1);
  all->addLayout(side);

  popup = new QMenu(this);
  QAction* mnuCopy = popup->addAction("Copy");
  mnuCopy->setObjectName("mnuCopy");
  connect(mnuCopy, &QAction::triggered, this, [this] { CopyGridToClipboard(*MSHFlexGrid1); });
  MSHFlexGrid1->viewport()->installEventFilter(this);

  choosePrinter = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return AskOver(this, [&] { return dialog.exec(); }) == QDialog::Accepted;
  };
  chooseExportFile = [this](const std::string& proposed) -> std::optional<std::string> {
    const QString file = AskOver(this, [&] {
      return QFileDialog::getSaveFileName(this, "Export", QString::fromStdString(proposed),
                                          "Excel Workbook (*.xlsx)");
    });
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };

  SelectAllOnFocus::install(this);
  connect(Text1, &QComboBox::activated, this, &frmScriptMaster::symbolPick);
  connect(MSHFlexGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &frmScriptMaster::rowPick);
  connect(cmdAdd1, &QPushButton::clicked, this, &frmScriptMaster::cmdAdd1_Click);
  connect(cmdUpdate1, &QPushButton::clicked, this, &frmScriptMaster::cmdUpdate1_Click);
  connect(cmdDelete1, &QPushButton::clicked, this, &frmScriptMaster::cmdDelete1_Click);
  connect(cmdDeleteAll1, &QPushButton::clicked, this, &frmScriptMaster::cmdDeleteAll1_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &frmScriptMaster::cmdPrint_Click);
  connect(cmdExport, &QPushButton::clicked, this, &frmScriptMaster::cmdExport_Click);
  connect(cmdCancel1, &QPushButton::clicked, this, &QWidget::close);

  run("SCRIPTMASTERLOAD", [this] {
    RefreshClientMaster();
    MSHFlexGrid1->setColWidth(0, 1500);
    for (int c = 1; c <= 5; ++c) MSHFlexGrid1->setColWidth(c, 1200);
  });
  resize(900, 460);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

frmScriptMaster::~frmScriptMaster() = default;

// Runs one command and keeps its exceptions from reaching Qt's signal dispatch, which does not
// support them. The tag tells in the log which command failed. A plain return inside the command,
// as after a cancelled print dialog, ends it without a message.
template <typename Command>
void frmScriptMaster::run(const char* tag, Command command) {
  try {
    command();
  } catch (...) {
    // The statement changed nothing; the user hears it and the boxes keep their texts.
    ctx_.state.poLog.LogError(std::current_exception(), tag);
    ctx_.state.app.MsgBox("Error : Script Master Not Changed", MsgButtons::OK, MsgIcon::Critical,
                          "Script Master");
  }
}

// Fills the symbol list and the grid from one read, so both show the same rows. Exceptions pass
// through to the caller, hence the calls from inside run().
void frmScriptMaster::RefreshClientMaster() {
  Text1->clear();
  const RowSet rows = ScriptMasterRows(ctx_.state.db);
  for (size_t r = 0; r < rows.rows.size(); ++r) {
    Text1->addItem(QString::fromStdString(rows.text(r, 0)));
  }
  MSHFlexGrid1->bind(rows);
  // Adding to an emptied combo box selects its first item, so the symbol and numbers are set again
  // from the grid's current row.
  rowPick();
}

// Copies the grid's current row into the boxes: for row 3, column 0 goes to Text1 and columns 1 to
// 5 go to Text2 to Text6. Without a usable row the symbol becomes empty and the numbers 0. setText
// emits its signal at once, so restoring_ must stay set until the last box is written.
void frmScriptMaster::rowPick() {
  restoring_ = true;
  const int row = MSHFlexGrid1->Row();
  if (row >= 1 && !MSHFlexGrid1->Text().isEmpty()) {
    Text1->setEditText(MSHFlexGrid1->TextMatrix(row, 0));
    for (int i = 0; i < 5; ++i) {
      numberBoxes[static_cast<size_t>(i)]->setText(MSHFlexGrid1->TextMatrix(row, i + 1));
    }
  } else {
    Text1->setEditText(QString());
    for (QLineEdit* box : numberBoxes) box->setText("0");
  }
  restoring_ = false;
}

// Takes the numbers from the database, not from the grid, and leaves the grid's current row where
// it is. When no numbers come back the boxes keep their texts.
void frmScriptMaster::symbolPick() {
  run("SCRIPTMASTERPICK", [this] {
    if (const auto numbers =
            ScriptMasterNumbers(ctx_.state.db, Text1->currentText().toStdString())) {
      restoring_ = true;
      for (size_t i = 0; i < 5; ++i) numberBoxes[i]->setText(QString::fromStdString((*numbers)[i]));
      restoring_ = false;
    }
  });
}

ScriptBoxes frmScriptMaster::boxes() const {
  ScriptBoxes b;
  b.symbol = Text1->currentText().toStdString();
  for (size_t i = 0; i < 5; ++i) b.numbers[i] = numberBoxes[i]->text().toStdString();
  return b;
}

// Box 2, for example, gets column 3 of the current row. restoring_ also covers setFocus: if
// another number box had the focus, it loses it here, and its FocusOut must not start a second
// check.
void frmScriptMaster::restoreFromGrid(int box) {
  restoring_ = true;
  QLineEdit* edit = numberBoxes[static_cast<size_t>(box)];
  edit->setText(MSHFlexGrid1->TextMatrix(MSHFlexGrid1->Row(), box + 1));
  edit->setFocus();
  edit->selectAll();
  restoring_ = false;
}

void frmScriptMaster::numberEdited(int box) {
  if (restoring_) return;
  if (!isNumeric(numberBoxes[static_cast<size_t>(box)]->text().toStdString())) {
    refuse(box);
  }
}

void frmScriptMaster::numberLeft(int box) {
  if (restoring_) return;
  if (!scriptNumberAcceptable(numberBoxes[static_cast<size_t>(box)]->text().toStdString())) {
    refuse(box);
  }
}

void frmScriptMaster::refuse(int box) {
  // The message box takes the focus from the number box while its text is still bad: that
  // focus-out is no new entry and says nothing again.
  restoring_ = true;
  ctx_.state.app.MsgBox("Input Numeric Value >= 0 Only");
  restoreFromGrid(box);
}

void frmScriptMaster::cmdAdd1_Click() {
  run("SCRIPTMASTERADD", [this] { ScriptMasterAdd(ctx_.state, boxes()); });
}

void frmScriptMaster::cmdUpdate1_Click() {
  run("SCRIPTMASTERUPDATE", [this] {
    // A false result means no reload, so the boxes keep what the user typed.
    if (ScriptMasterUpdate(ctx_.state, boxes())) RefreshClientMaster();
  });
}

void frmScriptMaster::cmdDelete1_Click() {
  run("SCRIPTMASTERDELETE", [this] {
    if (ScriptMasterDelete(ctx_.state, Text1->currentText().toStdString())) RefreshClientMaster();
  });
}

void frmScriptMaster::cmdDeleteAll1_Click() {
  run("SCRIPTMASTERDELETEALL", [this] {
    if (!ScriptMasterDeleteAll(ctx_.state)) return;
    // The boxes are emptied before the reload, so they no longer show a deleted symbol even if the
    // reload throws.
    restoring_ = true;
    Text1->setEditText(QString());
    for (QLineEdit* box : numberBoxes) box->setText("0");
    restoring_ = false;
    RefreshClientMaster();
  });
}

void frmScriptMaster::fillDocument(QTextDocument& document) const {
  const GridModel& model = MSHFlexGrid1->gridModel();
  QString html = "<h2>Script Master</h2><p>" +
                 QString::fromStdString(formatDate(ctx_.state.today())) +
                 "</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>";
  for (const QString& name : model.header()) html += "<th>" + name.toHtmlEscaped() + "</th>";
  html += "</tr>";
  for (int r = 0; r < model.rowCount(); ++r) {
    html += "<tr>";
    for (int c = 0; c < model.columnCount(); ++c) {
      // Texts are escaped because the document parses HTML: a symbol such as M&M must go in as
      // M&amp;M. Symbols align left, numbers right.
      html += QString(c == 0 ? "<td>" : "<td align=\"right\">") + model.text(r, c).toHtmlEscaped() +
              "</td>";
    }
    html += "</tr>";
  }
  html += "</table>";
  document.setHtml(html);
}

void frmScriptMaster::cmdPrint_Click() {
  run("SCRIPTMASTERPRINT", [this] {
    QPrinter printer;
    if (!choosePrinter(printer)) return;
    QTextDocument document;
    fillDocument(document);
    document.print(&printer);
  });
}

void frmScriptMaster::cmdExport_Click() {
  const Date today = ctx_.state.today();
  const std::string stamp = formatDate(today);  // dd/mm/yyyy
  // Cuts the slashes out of dd/mm/yyyy to give ddmmyyyy, since a slash in the name would be read
  // as a folder. The fixed positions 0, 3 and 6 need a two-digit day and month.
  const std::string proposed = ctx_.state.installFolder + "/Outputs/ScriptMaster_" +
                               stamp.substr(0, 2) + stamp.substr(3, 2) + stamp.substr(6) + ".xlsx";
  const auto file = chooseExportFile(proposed);
  if (!file) return;
  // Caught here and not in run(), so that the message can carry the exception's own text.
  try {
    ExportScriptMaster(ctx_.state.db, "Script Master : " + stamp, *file);
  } catch (const std::exception& e) {
    // Nothing is left at the chosen name; the user hears why.
    ctx_.state.poLog.LogError(e, "SCRIPTMASTEREXPORT");
    ctx_.state.app.MsgBox(std::string("Error : ") + e.what(), MsgButtons::OK, MsgIcon::Critical,
                          "Script Master");
    return;
  }
  ctx_.state.app.setStatusText(1, "Exported : " + *file);
}

// The viewport test dereferences the grid for each filtered event, so the grid must exist before
// the first filter is installed. The right-click is consumed; FocusOut is passed on, because the
// line edit still needs it for its own focus handling.
bool frmScriptMaster::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MSHFlexGrid1->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    popup->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (event->type() == QEvent::FocusOut) {
    for (int i = 0; i < 5; ++i) {
      if (watched == numberBoxes[static_cast<size_t>(i)]) numberLeft(i);
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Esc arrives here; passing it to close() gives it the same path as the Cancel button.
void frmScriptMaster::reject() { close(); }

void frmScriptMaster::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
