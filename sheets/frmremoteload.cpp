/*
 * Loads a single trade file picked by the user into the program's shared state. The button calls
 * the replaceable chooseTradeFile function, and a path that names a regular file goes on to
 * LoadTradeRecordsAndRefresh. Cancel, or a path that is no such file, ends without a message.
 */
#include "frmremoteload.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "ownedwindow.h"
#include "tradeloader.h"

namespace quillon {

frmRemoteLoad::frmRemoteLoad(ShellContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName("frmRemoteLoad");
  setWindowTitle("Remote Load");
  SetUpOwnedWindow(*this);

  auto* label1 = new QLabel("---: Remote File :---", this);
  label1->setObjectName("Label1");
  label1->setAlignment(Qt::AlignCenter);
  txtRemotePath_ = new QLineEdit(this);
  txtRemotePath_->setObjectName("txtRemotePath");
  cmdFile_ = new QPushButton("&File", this);
  cmdFile_->setObjectName("cmdFile");
  auto* all = new QVBoxLayout(this);
  all->addWidget(label1);
  all->addWidget(txtRemotePath_);
  all->addWidget(cmdFile_);
  connect(cmdFile_, &QPushButton::clicked, this, &frmRemoteLoad::cmdFile_Click);

  // Set in the constructor as a plain member, so a caller can put another function in its place
  // before the button is pressed.
  chooseTradeFile = [this]() -> std::optional<std::string> {
    // Terminal files are named ...TRD.TXT: the filter takes both cases.
    const QString file = AskOver(this, [this] {
      return QFileDialog::getOpenFileName(this, QString(), QString(),
                                          QStringLiteral("Text Files (*.txt *.TXT)"));
    });
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };
}

frmRemoteLoad::~frmRemoteLoad() = default;

void frmRemoteLoad::cmdFile_Click() {
  try {
    // An emptied function is treated like Cancel; calling it would throw.
    const auto file = chooseTradeFile ? chooseTradeFile() : std::nullopt;
    if (!file) return;
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    // Exceptions from the load itself still reach the catch below.
    if (std::filesystem::is_regular_file(*file, ec)) LoadTradeRecordsAndRefresh(ctx_.state, *file);
  } catch (...) {
    // Nothing is said to the user, but a load that failed is not lost from sight.
    ctx_.state.poLog.LogError(std::current_exception(), "REMOTELOAD");
  }
}

void frmRemoteLoad::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
