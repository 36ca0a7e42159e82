#pragma once

#include <QByteArray>
#include <QImage>
#include <QPagedPaintDevice>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <string>

class QPainter;

namespace quillon {

// A printout laid out on A4 landscape pages: a heading on each page (the report's caption, its
// scope and the time of the run), the body (HTML tables) broken into pages with table headings
// repeated, and "Page n of m" at the foot. The same drawing serves the viewer's screen, the printer
// and the PDF file, so all three show the same pages.
class ReportDocument {
 public:
  ReportDocument(QString caption, QString scope, QString runStamp, const QString& bodyHtml);

  int pageCount() const;
  // The page in layout units (pixels at 96 dots per inch).
  static QSizeF pageSize();
  // Draws page `page` (from 0) into `target`, scaled to fit it.
  void paintPage(QPainter& painter, int page, const QRectF& target) const;
  // The page as an image `scale` times its layout size, on white.
  QImage pageImage(int page, double scale) const;
  // Prints every page onto the device (a printer or a PDF writer). False when the device cannot
  // be painted on.
  bool print(QPagedPaintDevice& device) const;
  // The pages as a PDF file's bytes; empty when they cannot be drawn.
  QByteArray pdf() const;
  // Writes the pages to a PDF file at `path` through an OutputFile (`ownDatabase` as there).
  // Failures throw QuillonError.
  void writePdf(const std::string& path, const std::string& ownDatabase) const;

  const QString& caption() const { return caption_; }
  QString plainText() const { return body_->toPlainText(); }

 private:
  QRectF bodyRect() const;

  QString caption_;
  QString scope_;
  QString runStamp_;
  QImage layoutDevice_;
  std::unique_ptr<QTextDocument> body_;
};

}  // namespace quillon
