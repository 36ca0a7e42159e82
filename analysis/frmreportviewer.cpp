/*
 * Shows one rendered report page by page, with zoom, printing and PDF export. showReport reuses
 * the open window of a kind or creates one, and the constructor ends by rendering the whole
 * document once. From then on paging, zooming and resizing change only the page number or the
 * scale and go through showPage, which draws the current page from that document. Printing and
 * export use the same document, so they match what is on screen even if the tables have changed
 * since.
 */
#include "frmreportviewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>

#include "outputfile.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "reportlayouts.h"

namespace quillon {

namespace {

// "27012011" for 27/01/2011.
std::string compactDate(const Date& d) {
  // Relies on formatDate giving a two-digit day and month with one separator after each; the
  // pieces of "27/01/2011" are "27", "01" and "2011".
  std::string s = formatDate(d);
  return s.substr(0, 2) + s.substr(3, 2) + s.substr(6);
}

}  // namespace

frmReportViewer::frmReportViewer(ShellContext& ctx, ReportKind kind, const ReportScope& scope,
                                 QWidget* parent)
    : QWidget(parent), ctx_(ctx), kind_(kind) {
  // This name is more than a label: find() recognises an open viewer by it, and cmdExport_Click
  // derives the proposed file name from it.
  setObjectName(reportWindowName(kind));
  setWindowTitle(reportCaption(kind));
  SetUpOwnedWindow(*this, TitleButtons::All);

  auto button = [this](const char* name, const QString& text, const QString& tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    // Buttons take focus by Tab but not by a click.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
  };
  cmdFirst_ = button("cmdFirst", "|<", "First page (Home)");
  cmdPrevious_ = button("cmdPrevious", "<", "Previous page (Page Up)");
  cmdNext_ = button("cmdNext", ">", "Next page (Page Down)");
  cmdLast_ = button("cmdLast", ">|", "Last page (End)");
  cmdFirst_->setShortcut(Qt::Key_Home);
  cmdPrevious_->setShortcut(Qt::Key_PageUp);
  cmdNext_->setShortcut(Qt::Key_PageDown);
  cmdLast_->setShortcut(Qt::Key_End);
  lblPage_ = new QLabel(this);
  lblPage_->setObjectName("lblPage");
  lblPage_->setMinimumWidth(110);
  lblPage_->setAlignment(Qt::AlignCenter);
  cboZoom_ = new QComboBox(this);
  cboZoom_->setObjectName("cboZoom");
  // Each entry carries its zoom factor as item data, with 0 standing for "fit the width". This
  // entry is added first and so becomes current, which agrees with zoom_ starting at 0.
  cboZoom_->addItem("Page Width", 0.0);
  for (const int percent : {50, 75, 100, 125, 150, 200}) {
    cboZoom_->addItem(QString("%1%").arg(percent), percent / 100.0);
  }
  cmdPrint_ = button("cmdPrint", "&Print...", "Print the report");
  cmdExport_ = button("cmdExport", "Export P&DF...", "Write the report to a PDF file");

  CRViewer1_ = new QScrollArea(this);
  CRViewer1_->setObjectName("CRViewer1");
  CRViewer1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  CRViewer1_->setBackgroundRole(QPalette::Dark);
  // Created without a parent because setWidget hands ownership to the scroll area.
  pageView_ = new QLabel;
  pageView_->setObjectName("pageView");
  CRViewer1_->setWidget(pageView_);

  auto* bar = new QHBoxLayout;
  bar->addWidget(cmdFirst_);
  bar->addWidget(cmdPrevious_);
  bar->addWidget(lblPage_);
  bar->addWidget(cmdNext_);
  bar->addWidget(cmdLast_);
  bar->addSpacing(16);
  bar->addWidget(new QLabel("Zoom :", this));
  bar->addWidget(cboZoom_);
  bar->addSpacing(16);
  bar->addWidget(cmdPrint_);
  bar->addWidget(cmdExport_);
  bar->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(4, 4, 4, 4);
  all->addLayout(bar);
  all->addWidget(CRViewer1_, 1);

  connect(cmdFirst_, &QPushButton::clicked, this, [this] { setPage(0); });
  // Stepping past either end is harmless here, as setPage clamps the number.
  connect(cmdPrevious_, &QPushButton::clicked, this, [this] { setPage(page_ - 1); });
  connect(cmdNext_, &QPushButton::clicked, this, [this] { setPage(page_ + 1); });
  connect(cmdLast_, &QPushButton::clicked, this, [this] { setPage(document_->pageCount() - 1); });
  // activated is emitted for a user's choice only, so setCurrentIndex inside setZoom does not come
  // back here.
  connect(cboZoom_, &QComboBox::activated, this,
          [this](int index) { setZoom(cboZoom_->itemData(index).toDouble()); });
  connect(cmdPrint_, &QPushButton::clicked, this, &frmReportViewer::cmdPrint_Click);
  connect(cmdExport_, &QPushButton::clicked, this, &frmReportViewer::cmdExport_Click);

  // cmdExport_Click asks about overwriting once the extension is settled, so the dialog does not
  // ask as well.
  choosePdfFile = [this](const std::string& folder,
                         const std::string& proposed) -> std::optional<std::string> {
    const QString file = AskOver(this, [&] {
      return QFileDialog::getSaveFileName(
          this, QString(), QString::fromStdString(folder + "/" + proposed + ".pdf"),
          QStringLiteral("PDF Files (*.pdf)"), nullptr, QFileDialog::DontConfirmOverwrite);
    });
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };

  // Must come last: it draws the first page, which needs the label, the scroll area and the page
  // buttons.
  Form_Load(scope);
}

frmReportViewer::~frmReportViewer() = default;

frmReportViewer* frmReportViewer::find(ReportKind kind) {
  const QString name = reportWindowName(kind);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* viewer = qobject_cast<frmReportViewer*>(w);
    if (viewer && viewer->objectName() == name) return viewer;
  }
  return nullptr;
}

// The scope matters only when a new viewer is created; an open one is found by kind alone.
frmReportViewer* frmReportViewer::showReport(ShellContext& ctx, ReportKind kind,
                                             const ReportScope& scope, QWidget* owner) {
  frmReportViewer* viewer = find(kind);
  if (!viewer) {
    viewer = new frmReportViewer(ctx, kind, scope, owner);
    viewer->showMaximized();
  } else {
    // show() does not restore a minimised window, so that case is handled first.
    if (viewer->isMinimized()) viewer->showMaximized();
    viewer->show();
  }
  viewer->raise();
  viewer->activateWindow();
  return viewer;
}

// document_ is null until renderReport returns, which is why resizeEvent tests it.
void frmReportViewer::Form_Load(const ReportScope& scope) {
  ctx_.state.app.setBusyPointer(true);
  document_ = renderReport(ctx_.state, kind_, scope);
  ctx_.state.app.setBusyPointer(false);
  showPage();
}

// Pages count from 0. In a five-page document 7 becomes 4 and -1 becomes 0. The document must have
// at least one page, since std::clamp needs an upper bound not below the lower one.
void frmReportViewer::setPage(int page) {
  page_ = std::clamp(page, 0, document_->pageCount() - 1);
  showPage();
}

void frmReportViewer::setZoom(double zoom) {
  zoom_ = zoom;
  for (int i = 0; i < cboZoom_->count(); ++i) {
    // Exact comparison of doubles works because a zoom picked from the list is the very value
    // stored there. A factor that is not in the list still applies and leaves the box unchanged.
    if (cboZoom_->itemData(i).toDouble() == zoom) cboZoom_->setCurrentIndex(i);
  }
  showPage();
}

// A fixed zoom is returned as it is. Otherwise the viewport width less 24 is divided by the page
// width: for a page 800 wide, a viewport of 824 gives 1.0, and one of 124 gives 0.125, which is
// raised to 0.25.
double frmReportViewer::scale() const {
  if (zoom_ > 0) return zoom_;
  const int room = CRViewer1_->viewport()->width() - 24;
  return std::max(0.25, room / ReportDocument::pageSize().width());
}

void frmReportViewer::showPage() {
  const int count = document_->pageCount();
  lblPage_->setText(QString("Page %1 of %2").arg(page_ + 1).arg(count));
  cmdFirst_->setEnabled(page_ > 0);
  cmdPrevious_->setEnabled(page_ > 0);
  cmdNext_->setEnabled(page_ + 1 < count);
  cmdLast_->setEnabled(page_ + 1 < count);
  const double ratio = devicePixelRatioF();
  // The page is rendered at the screen's real resolution and then tagged with the ratio. At scale
  // 1.0 on a display with ratio 2 the image has twice the pixels each way but still appears at
  // size 1.0, and sharp.
  QImage image = document_->pageImage(page_, scale() * ratio);
  image.setDevicePixelRatio(ratio);
  pageView_->setPixmap(QPixmap::fromImage(image));
  // The scroll area does not resize its widget by itself, so the label must be fitted to each new
  // pixmap.
  pageView_->resize(pageView_->sizeHint());
  CRViewer1_->verticalScrollBar()->setValue(0);
}

void frmReportViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the fit-to-width zoom depends on the window's size. Resize events can also arrive before
  // the document exists.
  if (document_ && zoom_ == 0) showPage();
}

void frmReportViewer::cmdPrint_Click() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(document_->caption());
  QPrintDialog dialog(&printer, this);
  // The print dialog counts pages from 1, unlike page_.
  dialog.setMinMax(1, document_->pageCount());
  if (AskOver(this, [&] { return dialog.exec(); }) != QDialog::Accepted) return;
  if (!document_->print(printer)) {
    ctx_.state.app.MsgBox("Unable to print the report", MsgButtons::OK, MsgIcon::Critical);
  }
}

void frmReportViewer::cmdExport_Click() {
  std::string base = objectName().toStdString();
  // The prefix "frmReport" has 9 characters, so frmReportExpenses on 27/01/2011 proposes
  // Expenses_27012011.
  if (base.rfind("frmReport", 0) == 0) base = base.substr(9);
  const std::optional<std::string> chosen =
      choosePdfFile ? choosePdfFile(ctx_.state.installFolder + "/Outputs",
                                    base + "_" + compactDate(ctx_.state.today()))
                    : std::nullopt;
  if (!chosen || chosen->empty()) return;
  std::string file = *chosen;
  // Done before the existence test, so that the question concerns the file that will be written.
  if (QFileInfo(QString::fromStdString(file)).suffix().isEmpty()) file += ".pdf";
  std::error_code ec;
  if (std::filesystem::exists(file, ec) &&
      ctx_.state.app.MsgBox("File Already Exists : Overwrite ?", MsgButtons::YesNo,
                            MsgIcon::Question) != MsgAnswer::Yes) {
    return;
  }
  exportPdf(file);
}

// The own-database error is shown in its own words; other QuillonErrors are logged and fall
// through to the general message after the try block. The status text is set only once writePdf
// has returned.
bool frmReportViewer::exportPdf(const std::string& path) {
  try {
    document_->writePdf(path, ctx_.state.db.path());
    ctx_.state.app.setStatusText(1, "Exported : " + path);
    return true;
  } catch (const QuillonError& e) {
    ctx_.state.poLog.LogError(e, "EXPORTPDF");
    if (e.number() == OutputFile::OwnDatabase) {
      ctx_.state.app.MsgBox(e.description(), MsgButtons::OK, MsgIcon::Critical);
      return false;
    }
  }
  ctx_.state.app.MsgBox("Unable to write " + path, MsgButtons::OK, MsgIcon::Critical);
  return false;
}

void frmReportViewer::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
