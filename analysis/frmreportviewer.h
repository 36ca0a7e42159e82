#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "reportdocument.h"
#include "reports.h"
#include "shellcontext.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace quillon {

// The viewer of one report: the six report windows (frmReportSheetSummuryOnePage ...
// frmReportExpenses) are this one window with their own report and caption. It renders its
// report from the tables when it opens and keeps that printout until it is closed; pages are
// turned and zoomed here, printed through the system's print dialog and written to PDF.
class frmReportViewer : public QWidget {
  Q_OBJECT

 public:
  frmReportViewer(ShellContext& ctx, ReportKind kind, const ReportScope& scope,
                  QWidget* parent = nullptr);
  ~frmReportViewer() override;

  // The open viewer of `kind`, or nullptr.
  static frmReportViewer* find(ReportKind kind);
  // Shows the viewer of `kind` over the tables as they stand; one already open is only brought
  // forward and keeps its printout.
  static frmReportViewer* showReport(ShellContext& ctx, ReportKind kind, const ReportScope& scope,
                                     QWidget* owner);

  ReportKind kind() const { return kind_; }
  const ReportDocument& document() const { return *document_; }
  int page() const { return page_; }
  void setPage(int page);
  // 1.0 is the page at its layout size; 0 fits the page's width to the window.
  void setZoom(double zoom);
  double scale() const;

  void cmdPrint_Click();
  void cmdExport_Click();
  // Writes the printout to `path` as PDF; false (with a message) when it cannot be written.
  bool exportPdf(const std::string& path);

  // Asks for the PDF file (folder and proposed name given); nothing on Cancel. Tests replace it.
  std::function<std::optional<std::string>(const std::string& folder, const std::string& proposed)>
      choosePdfFile;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Form_Load(const ReportScope& scope);
  void showPage();

  ShellContext& ctx_;
  ReportKind kind_;
  std::unique_ptr<ReportDocument> document_;
  int page_ = 0;
  double zoom_ = 0;
  QPushButton *cmdFirst_ = nullptr, *cmdPrevious_ = nullptr, *cmdNext_ = nullptr,
              *cmdLast_ = nullptr, *cmdPrint_ = nullptr, *cmdExport_ = nullptr;
  QLabel* lblPage_ = nullptr;
  QComboBox* cboZoom_ = nullptr;
  QScrollArea* CRViewer1_ = nullptr;
  QLabel* pageView_ = nullptr;
};

}  // namespace quillon
