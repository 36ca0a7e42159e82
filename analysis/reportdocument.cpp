/*
 * Lays a report's HTML out once, in the constructor, at a fixed 96 dots per inch, and afterwards
 * only draws slices of that layout. Each output goes through paintPage, which works in layout
 * units and scales them to its target. pageImage hands it an image, and print hands it a paged
 * device page by page. pdf runs print on a writer in memory, and writePdf stores those bytes.
 */
#include "reportdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "outputfile.h"
#include "quillonerror.h"

namespace quillon {

namespace {

// Layout units: pixels at 96 dots per inch, whatever the screen.
constexpr double kDpi = 96.0;
// About 3779.5; the constructor cuts it to 3779, since QImage takes whole dots per metre.
constexpr double kDotsPerMetre = kDpi / 0.0254;
constexpr double kMargin = 36.0;
// Room for the 24-high caption, the 16-high scope line and the rule: the rule lies at 36 + 46 - 4
// = 78, the body starts at 82.
constexpr double kHeading = 46.0;
constexpr double kFoot = 26.0;

}  // namespace

QSizeF ReportDocument::pageSize() {
  // A4 landscape, 297 mm x 210 mm.
  return {297.0 / 25.4 * kDpi, 210.0 / 25.4 * kDpi};
}

ReportDocument::ReportDocument(QString caption, QString scope, QString runStamp,
                               const QString& bodyHtml)
    : caption_(std::move(caption)),
      scope_(std::move(scope)),
      runStamp_(std::move(runStamp)),
      layoutDevice_(1, 1, QImage::Format_RGB32),
      body_(std::make_unique<QTextDocument>()) {
  layoutDevice_.setDotsPerMeterX(static_cast<int>(kDotsPerMetre));
  layoutDevice_.setDotsPerMeterY(static_cast<int>(kDotsPerMetre));
  // Must precede the layout: point sizes are resolved against this device, so 8 pt is about 10.7
  // units on any screen. The layout keeps the pointer; layoutDevice_ is declared before body_ and
  // so outlives it.
  body_->documentLayout()->setPaintDevice(&layoutDevice_);
  QFont font("DejaVu Sans");
  font.setPointSizeF(8);
  body_->setDefaultFont(font);
  body_->setDocumentMargin(0);
  body_->setHtml(bodyHtml);
  // The document breaks its pages at exactly the height paintPage slides by, so page n starts at n
  // times that height.
  body_->setPageSize(bodyRect().size());
}

// What margins, heading and foot leave of the page: about 1050.5 x 649.7 units.
QRectF ReportDocument::bodyRect() const {
  const QSizeF page = pageSize();
  return {kMargin, kMargin + kHeading, page.width() - 2 * kMargin,
          page.height() - 2 * kMargin - kHeading - kFoot};
}

int ReportDocument::pageCount() const { return std::max(1, body_->pageCount()); }

void ReportDocument::paintPage(QPainter& painter, int page, const QRectF& target) const {
  const QSizeF size = pageSize();
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / size.width(), target.height() / size.height());
  painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
  painter.setPen(Qt::black);

  // Fonts are given in pixels of the layout so that they scale with the page.
  QFont title("DejaVu Sans");
  title.setPixelSize(17);
  title.setBold(true);
  QFont small("DejaVu Sans");
  small.setPixelSize(11);
  const double width = size.width() - 2 * kMargin;
  painter.setFont(title);
  painter.drawText(QRectF(kMargin, kMargin, width, 24), Qt::AlignLeft | Qt::AlignVCenter, caption_);
  painter.setFont(small);
  painter.drawText(QRectF(kMargin, kMargin + 24, width, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   scope_);
  painter.drawText(QRectF(kMargin, kMargin + 24, width, 16), Qt::AlignRight | Qt::AlignVCenter,
                   "Run : " + runStamp_);
  painter.drawLine(QPointF(kMargin, kMargin + kHeading - 4),
                   QPointF(size.width() - kMargin, kMargin + kHeading - 4));

  const QRectF body = bodyRect();
  painter.save();
  // Moves the wanted slice up to the body's place: for page 2 the origin is 82 - 2 * 649.7, so
  // document height 1299.4 lands at 82.
  painter.translate(body.left(), body.top() - page * body.height());
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(0, page * body.height(), body.width(), body.height());
  // The context's clip only tells the layout what it may skip; the painter's clip cuts off what
  // reaches over the slice. The restore below lifts it again, or the foot would not show.
  painter.setClipRect(context.clip);
  body_->documentLayout()->draw(&painter, context);
  painter.restore();

  const double footTop = size.height() - kMargin - kFoot + 6;
  painter.drawLine(QPointF(kMargin, footTop), QPointF(size.width() - kMargin, footTop));
  painter.drawText(QRectF(kMargin, footTop + 2, width, kFoot - 8), Qt::AlignLeft | Qt::AlignVCenter,
                   "Tarnwell : QUILLON2007");
  painter.drawText(QRectF(kMargin, footTop + 2, width, kFoot - 8),
                   Qt::AlignRight | Qt::AlignVCenter,
                   QString("Page %1 of %2").arg(page + 1).arg(pageCount()));
  painter.restore();
}

QImage ReportDocument::pageImage(int page, double scale) const {
  const QSizeF size = pageSize() * scale;
  QImage image(size.toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The target is the rounded image size, not the exact one, so the page fills the image to its
  // last pixel.
  paintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
  return image;
}

bool ReportDocument::print(QPagedPaintDevice& device) const {
  // No device margins, as the layout brings its own; set before painting begins so that it holds
  // from the first page.
  device.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The whole sheet in device pixels, about 3508 x 2480 at 300 dots per inch.
  const QRect full = device.pageLayout().fullRectPixels(device.logicalDpiX());
  for (int page = 0; page < pageCount(); ++page) {
    // begin has already opened the first page; a new one before page 0 would leave a blank sheet
    // in front.
    if (page > 0 && !device.newPage()) return false;
    paintPage(painter, page, QRectF(0, 0, full.width(), full.height()));
  }
  return painter.end();
}

QByteArray ReportDocument::pdf() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setTitle(caption_);
    writer.setCreator("QUILLON2007");
    if (!print(writer)) return {};
  }
  return bytes;
}

void ReportDocument::writePdf(const std::string& path, const std::string& ownDatabase) const {
  // Drawn in memory first, then written aside and put in place only when whole, so a failure
  // leaves the earlier file as it was.
  const QByteArray bytes = pdf();
  if (bytes.isEmpty()) {
    throw QuillonError(errnum::InvalidCall, "ReportDocument", "The report cannot be drawn");
  }
  // The length is passed along because PDF data may hold zero bytes.
  WriteOutputFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                  ownDatabase);
}

}  // namespace quillon
