/*
 * Builds the whole box in the constructor and centres it on the primary screen; the caller still
 * has to show it. Closing deletes it, so it must be created with new. The ShellContext is held by
 * reference and must outlive the box, because closeEvent still uses it.
 */
#include "frmabout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "programversion.h"

namespace quillon {

frmAbout::frmAbout(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmAbout");
  setWindowTitle(QString("About ") + kProgramTitle);
  setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* picIcon = new QLabel(this);
  picIcon->setObjectName("picIcon");
  // Without an application icon the style's computer icon stands in, so the picture is not left
  // blank.
  const QIcon icon = QApplication::windowIcon().isNull()
                         ? style()->standardIcon(QStyle::SP_ComputerIcon)
                         : QApplication::windowIcon();
  picIcon->setPixmap(icon.pixmap(48, 48));
  lblTitle = new QLabel(kProgramTitle, this);
  lblTitle->setObjectName("lblTitle");
  QFont big = lblTitle->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  lblTitle->setFont(big);
  lblVersion = new QLabel(QString("Version %1.%2.%3")
                              .arg(kProgramVersionMajor)
                              .arg(kProgramVersionMinor)
                              .arg(kProgramVersionRevision),
                          this);
  lblVersion->setObjectName("lblVersion");
  lblCompany = new QLabel(kProgramCompany, this);
  lblCompany->setObjectName("lblCompany");
  lblDisclaimer = new QLabel(
      "Warning: Any Modification of System Settings May Cause Unrcoverable Damages. Tarnwell is "
      "not Responsible for any Loss of Data/System/or Hardware Faults and/or any Financial Loss "
      "in any cases.",
      this);
  lblDisclaimer->setObjectName("lblDisclaimer");
  lblDisclaimer->setWordWrap(true);
  auto* cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);

  auto* texts = new QVBoxLayout;
  texts->addWidget(lblTitle);
  texts->addWidget(lblVersion);
  texts->addWidget(lblCompany);
  auto* top = new QHBoxLayout;
  top->addWidget(picIcon, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cmdOK);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(lblDisclaimer);
  all->addLayout(bottom);
  // With the width fixed, the long warning wraps instead of widening the box.
  setFixedWidth(440);

  // OK, Enter and Esc close it.
  connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
  adjustSize();
  // The size must be settled first, since rect() is used to centre. On a screen area 1920 wide
  // starting at 0 the centre is 959, the box's own is 219, so its left edge goes to 740.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

frmAbout::~frmAbout() = default;

// The base class is not called. Once the event is accepted, Qt hides the box and deletes it after
// this returns.
void frmAbout::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
