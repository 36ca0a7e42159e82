/*
 * Builds a start-up dialog with the terms, a choice between agreeing and not agreeing, and a logo
 * drawn in code, then turns the user's answer into a signal. OK, Exit, Esc and a window close all
 * lead to Command1_Click or Command2_Click. The flag done_ is shared by these paths: it is set
 * before anything is shown, hidden or emitted, so at most one of agreed and refused goes out,
 * once. The dialog does not delete itself or open the next window; that is left to whoever
 * receives the signal.
 */
#include "frmsplash.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quillon {
namespace {

// The logo: a small candlestick chart over a dark blue field, 124 x 132 pixels.
QPixmap paintLogo() {
  QPixmap pm(124, 132);
  // A new QPixmap has undefined contents. Clearing it first also keeps the corners outside the
  // rounded field transparent.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient field(0, 0, 0, 132);
  field.setColorAt(0, QColor(18, 44, 86));
  field.setColorAt(1, QColor(6, 18, 40));
  p.setPen(Qt::NoPen);
  p.setBrush(field);
  p.drawRoundedRect(QRectF(0.5, 0.5, 123, 131), 10, 10);

  p.setPen(QPen(QColor(255, 255, 255, 28), 1));
  // Five grid lines, at y = 24, 40, 56, 72 and 88. The next step, 104, is where the band for the
  // name begins.
  for (int y = 24; y < 104; y += 16) p.drawLine(10, y, 114, y);

  struct Candle {
    int open, close, low, high;
  };
  // The values are pixel rows, not prices, so they grow downwards and a candle's low is a larger
  // number than its high.
  const Candle candles[] = {{86, 74, 92, 70}, {74, 80, 84, 66}, {80, 62, 84, 58},
                            {62, 66, 72, 54}, {66, 46, 70, 42}, {46, 34, 52, 26}};
  int x = 17;
  for (const Candle& c : candles) {
    // A smaller y is higher on the picture, so a rise has close below open in number. The first
    // candle goes from 86 to 74 and is green; the second goes from 74 to 80 and is red.
    const bool up = c.close < c.open;
    const QColor colour = up ? QColor(38, 201, 120) : QColor(232, 72, 72);
    p.setPen(QPen(colour, 1.5));
    p.drawLine(x, c.high, x, c.low);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The body starts at the upper of the two rows. The extra pixel keeps it visible when open
    // equals close; for 86 and 74 it starts at 74 and is 13 high.
    p.drawRect(QRectF(x - 5, std::min(c.open, c.close), 10, std::abs(c.open - c.close) + 1));
    x += 18;
  }
  QPainterPath trend;
  trend.moveTo(12, 96);
  trend.cubicTo(40, 92, 70, 70, 112, 22);
  p.setPen(QPen(QColor(242, 190, 60), 2.5));
  // The brush still holds the last candle's colour, and drawPath would fill the area under the
  // curve with it.
  p.setBrush(Qt::NoBrush);
  p.drawPath(trend);

  QFont f("DejaVu Sans", 11, QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  p.setFont(f);
  p.setPen(QColor(242, 190, 60));
  p.drawText(QRect(0, 104, 124, 24), Qt::AlignCenter, "QUILLON");
  return pm;
}

}  // namespace

const char* const frmSplash::kDisclaimer =
    "You are using this Software at Your Own risk.\r\n"
    "Tarnwell and its Developer will not be Responsible for Any Damage to your \r\n"
    "Data,Softwares,Hardware and/or any Financial Loss in any cases.\r\n"
    "By clicking OK you abide to this Declaimer. click Exit to Exit.\r\n";

// The port is kept by reference and must outlive the dialog. The widgets are children of Frame1 or
// of the dialog, so Qt deletes them and the public pointers own nothing. With these flags the
// title bar is asked for without a close button, but a close request can still come from the
// window system, which closeEvent handles.
frmSplash::frmSplash(AppPort& port, ProgramVersion version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), port_(port) {
  setObjectName("frmSplash");
  setWindowTitle("Tarnwell : Loading");
  setModal(false);

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName("Frame1");

  imgLogo = new QLabel(Frame1);
  imgLogo->setObjectName("imgLogo");
  imgLogo->setPixmap(paintLogo());
  imgLogo->setFixedSize(124, 132);

  lblTitle = new QLabel(Frame1);
  lblTitle->setObjectName("lblTitle");
  QFont titleFont = lblTitle->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 2.0);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);
  lblVersion = new QLabel(Frame1);
  lblVersion->setObjectName("lblVersion");
  lblCompany = new QLabel(Frame1);
  lblCompany->setObjectName("lblCompany");
  QFont companyFont = lblCompany->font();
  companyFont.setBold(true);
  lblCompany->setFont(companyFont);

  Label1 = new QLabel("Declaimer : Read Carefully ( Click OK to Proceed , Exit to Exit )", Frame1);
  Label1->setObjectName("Label1");
  Text1 = new QPlainTextEdit(Frame1);
  Text1->setObjectName("Text1");
  Text1->setReadOnly(true);
  // Only the displayed copy gets plain line feeds; kDisclaimer itself keeps its CR LF endings.
  Text1->setPlainText(QString(kDisclaimer).replace("\r\n", "\n"));
  // Room for the four lines and the empty one after the last line break, plus 16 pixels for frame
  // and margins. With a line spacing of 15 that makes 91 pixels.
  Text1->setFixedHeight(Text1->fontMetrics().lineSpacing() * 5 + 16);
  // The width comes from the longest line of the disclaimer in the box's own font, so that it need
  // not wrap. The string repeats that line and has to follow it when the wording changes.
  Text1->setMinimumWidth(Text1->fontMetrics().horizontalAdvance(
                             "Tarnwell and its Developer will not be Responsible for Any Damage "
                             "to your ") +
                         32);

  lblWarning = new QLabel(
      "Warning : Any Modification of System Settings May Cause Unrcoverable Damages.", Frame1);
  lblWarning->setObjectName("lblWarning");
  lblWarning->setStyleSheet("color: #8b0000;");
  lblWarning->setWordWrap(true);

  Option1 = new QRadioButton("I &Agree to Above Terms", Frame1);
  Option1->setObjectName("Option1");
  Option2 = new QRadioButton("I &Don't Agree to Above Terms", Frame1);
  Option2->setObjectName("Option2");
  // Refusal is preselected, so pressing Enter at once leads to the farewell and agreeing takes a
  // deliberate choice. The two radio buttons share a parent, which makes them exclude each other.
  Option2->setChecked(true);

  Command1 = new QPushButton("&OK", Frame1);
  Command1->setObjectName("Command1");
  Command1->setDefault(true);
  Command2 = new QPushButton("E&xit", Frame1);
  Command2->setObjectName("Command2");

  auto* heading = new QVBoxLayout;
  heading->addStretch();
  heading->addWidget(lblTitle);
  heading->addWidget(lblVersion);
  heading->addSpacing(6);
  heading->addWidget(lblCompany);
  heading->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(imgLogo);
  top->addSpacing(12);
  top->addLayout(heading, 1);

  auto* options = new QHBoxLayout;
  options->addWidget(Option1);
  options->addSpacing(16);
  options->addWidget(Option2);
  options->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Command1);
  buttons->addWidget(Command2);

  auto* frame = new QVBoxLayout(Frame1);
  frame->addLayout(top);
  frame->addSpacing(8);
  frame->addWidget(Label1);
  frame->addWidget(Text1);
  frame->addWidget(lblWarning);
  frame->addSpacing(4);
  frame->addLayout(options);
  frame->addLayout(buttons);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(Frame1);
  // The layout fixes the dialog at its size hint and follows later changes, so the texts set below
  // still fit.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  // The window's load: the version information.
  lblVersion->setText(
      QString("Version %1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision));
  lblTitle->setText(QString::fromStdString(version.title));
  lblCompany->setText(QString::fromStdString(version.company));

  connect(Command1, &QPushButton::clicked, this, &frmSplash::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &frmSplash::Command2_Click);
  Option2->setFocus();
}

// Checks the choice only while no answer has been given. done_ is set before accept(), so a click
// or close event handled during accept() or processEvents() cannot start the farewell as well.
void frmSplash::Command1_Click() {
  if (done_) return;
  if (Option1->isChecked()) {
    done_ = true;
    accept();
    // Lets the closing of this window take effect on screen before the receivers of agreed start
    // building the next one.
    QCoreApplication::processEvents();
    emit agreed();
  } else {
    farewell();
  }
}

void frmSplash::Command2_Click() {
  if (!done_) farewell();
}

// The common end of all refusals; callers check done_ first. The flag is set before the message,
// so a click or close arriving while it is up does not bring a second one. refused goes out last,
// when the window is already hidden.
void frmSplash::farewell() {
  done_ = true;
  port_.MsgBox("Thank you For choosing Tarnwell");
  hide();
  emit refused();
}

// Replaces QDialog's own handling of Esc, which would dismiss the dialog without the farewell or
// the refused signal.
void frmSplash::reject() { Command2_Click(); }

// Until an answer exists, the close is turned down and treated as Exit, and farewell() hides the
// window itself. Afterwards done_ is set and the close goes through.
void frmSplash::closeEvent(QCloseEvent* event) {
  if (done_) {
    event->accept();
    return;
  }
  event->ignore();
  Command2_Click();
}

}  // namespace quillon
