#include "frmsettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ownedwindow.h"
#include "settings.h"

namespace quillon {
namespace {

QComboBox* selector(QWidget* parent, const QString& name, const QStringList& items) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItems(items);
  return box;
}

// A selector takes a stored text by selecting the item of that text; a text that is no item of
// its list leaves it without a choice, so Update stores it empty rather than guessing.
void setSelector(QComboBox* box, const std::string& text) {
  // findText gives -1 for a text not in the list, and index -1 clears the choice. The match is
  // exact: "15" is not among the delays 1 to 10, and "Yes" does not match "YES".
  box->setCurrentIndex(box->findText(QString::fromStdString(text)));
}

}  // namespace

frmSettings::frmSettings(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmSettings");
  setWindowTitle("Settings");
  SetUpOwnedWindow(*this);

  auto* rows = new QGridLayout;
  rows->addWidget(new QLabel("PATH", this), 0, 1);
  rows->addWidget(new QLabel("FORMAT", this), 0, 2);
  rows->addWidget(
      new QLabel("eg : " + QString::fromStdString(ctx_.state.installFolder) + "/Trades/NSED/",
                 this),
      1, 1);
  rows->addWidget(new QLabel("eg : mmdd       TRD", this), 1, 2, 1, 2);
  const std::array<const char*, 4> captions = {"NSE D", "NSE E", "BSE D", "BSE E"};
  for (int i = 0; i < 4; ++i) {
    const auto k = static_cast<size_t>(i);
    auto* label = new QLabel(captions[k], this);
    label->setObjectName(QString("lblPath(%1)").arg(i));
    txtPath[k] = new QLineEdit(this);
    txtPath[k]->setObjectName(QString("txtPath(%1)").arg(i));
    txtPath[k]->setMinimumWidth(420);
    txtPath[k]->installEventFilter(this);
    txtFormat[k] = new QLineEdit(this);
    txtFormat[k]->setObjectName(QString("txtFormat(%1)").arg(i));
    txtFormat[k]->setMaximumWidth(90);
    // Only the NSE sources are used; the BSE rows are kept and stored as they are.
    if (i >= 2) {
      txtPath[k]->setEnabled(false);
      txtFormat[k]->setEnabled(false);
    }
    rows->addWidget(label, i + 2, 0);
    rows->addWidget(txtPath[k], i + 2, 1);
    rows->addWidget(txtFormat[k], i + 2, 2);
    rows->addWidget(new QLabel("TRD", this), i + 2, 3);
  }

  const QStringList switches = {"YES", "NO"};
  const QStringList delays = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  comOnline[0] = selector(this, "comOnline(0)", switches);
  comOnline[1] = selector(this, "comOnline(1)", switches);
  comDelay[0] = selector(this, "comDelay(0)", delays);
  comDelay[1] = selector(this, "comDelay(1)", delays);
  txtServerIP = new QLineEdit(this);
  txtServerIP->setObjectName("txtServerIP");
  txtServerIP->setMaxLength(15);

  auto* online = new QGridLayout;
  online->addWidget(new QLabel("Get Online Price", this), 0, 0);
  online->addWidget(comOnline[0], 0, 1);
  online->addWidget(new QLabel("Load Online Trades", this), 0, 2);
  online->addWidget(comOnline[1], 0, 3);
  online->addWidget(new QLabel("Get Price Delay (Sec)", this), 1, 0);
  online->addWidget(comDelay[0], 1, 1);
  online->addWidget(new QLabel("Load Trades Delay (Sec)", this), 1, 2);
  online->addWidget(comDelay[1], 1, 3);
  online->setColumnStretch(4, 1);
  online->addWidget(new QLabel("Server IP", this), 0, 5);
  online->addWidget(txtServerIP, 1, 5);

  auto* cmdDefaults = new QPushButton("&Defaults", this);
  cmdDefaults->setObjectName("cmdDefaults");
  auto* cmdUpdate = new QPushButton("&Update", this);
  cmdUpdate->setObjectName("cmdUpdate");
  auto* cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  for (QPushButton* b : {cmdDefaults, cmdUpdate, cmdCancel}) b->setAutoDefault(false);
  cmdUpdate->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdDefaults);
  buttons->addWidget(cmdUpdate);
  buttons->addWidget(cmdCancel);

  auto* all = new QVBoxLayout(this);
  all->addLayout(rows);
  all->addLayout(online);
  all->addLayout(buttons);

  chooseFolder = [this](const std::string& start) -> std::optional<std::string> {
    const QString folder = AskOver(this, [&] {
      return QFileDialog::getExistingDirectory(this, "Select a Folder",
                                               QString::fromStdString(start));
    });
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
  };
  connect(cmdDefaults, &QPushButton::clicked, this, &frmSettings::cmdDefaults_Click);
  connect(cmdUpdate, &QPushButton::clicked, this, &frmSettings::cmdUpdate_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);

  Form_Load();
}

frmSettings::~frmSettings() = default;

// A failed read does not stop the window from opening: the text boxes then stay empty and each
// selector stands on its first item.
void frmSettings::Form_Load() {
  try {
    showRow(ReadSettingsRow(ctx_.state.db));
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "SETTINGSLOAD");
    ctx_.state.app.MsgBox("Error : Settings Not Loaded", MsgButtons::OK, MsgIcon::Critical);
  }
}

// The mirror of row(): a field added to one must be added to the other, or Update would store it
// without the user's value.
void frmSettings::showRow(const SettingsRow& r) {
  for (size_t i = 0; i < 4; ++i) {
    txtPath[i]->setText(QString::fromStdString(r.paths[i]));
    txtFormat[i]->setText(QString::fromStdString(r.formats[i]));
  }
  setSelector(comOnline[0], r.getOnlinePrice);
  setSelector(comDelay[0], r.getOnlinePriceDelay);
  setSelector(comOnline[1], r.loadOnlineTrade);
  setSelector(comDelay[1], r.loadOnlineTradeDelay);
  txtServerIP->setText(QString::fromStdString(r.serverIP));
}

// Reads the disabled BSE boxes too, so their loaded values go back unchanged. A selector without a
// choice yields an empty text.
SettingsRow frmSettings::row() const {
  SettingsRow r;
  for (size_t i = 0; i < 4; ++i) {
    r.paths[i] = txtPath[i]->text().toStdString();
    r.formats[i] = txtFormat[i]->text().toStdString();
  }
  r.getOnlinePrice = comOnline[0]->currentText().toStdString();
  r.getOnlinePriceDelay = comDelay[0]->currentText().toStdString();
  r.loadOnlineTrade = comOnline[1]->currentText().toStdString();
  r.loadOnlineTradeDelay = comDelay[1]->currentText().toStdString();
  r.serverIP = txtServerIP->text().toStdString();
  return r;
}

// Only fills the controls; the stored row stays as it is until Update, and Cancel drops the
// defaults.
void frmSettings::cmdDefaults_Click() { showRow(DefaultSettingsRow(ctx_.state.installFolder)); }

void frmSettings::cmdUpdate_Click() {
  // Each step says what failed; the window stays as it is, with the user's texts.
  const auto step = [this](const char* tag, const auto& run) {
    try {
      run();
      return true;
    } catch (...) {
      ctx_.state.poLog.LogError(std::current_exception(), tag);
      ctx_.state.app.MsgBox("Error : Settings Update Unsuccessfull", MsgButtons::OK,
                            MsgIcon::Critical, "Update Settings");
      return false;
    }
  };
  if (!step("SETTINGSUPDATE", [this] { StoreSettingsRow(ctx_.state.db, row()); })) return;
  // Comes after the store, so the main window's calls run with the new row in place. If one of
  // them throws, the later ones are skipped while the row stays stored.
  if (!step("SETTINGSRELOAD", [this] {
        ctx_.main.ChangePath();
        ctx_.main.ChangeFormat();
        ctx_.main.CheckOnlineLoad();
        ctx_.main.CheckOnlinePrice();
      })) {
    return;
  }
  ctx_.state.app.MsgBox("Settings Updated Successfully", MsgButtons::OK, MsgIcon::None,
                        "Update Settings");
}

// A double-click on an enabled path box opens the folder chooser at the path it holds. Disabled
// boxes are passed over, so the BSE paths cannot be changed this way. The event is consumed even
// on Cancel, which keeps the box's text and stops the usual selection of a word.
bool frmSettings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (QLineEdit* box : txtPath) {
      if (watched != box || !box->isEnabled()) continue;
      if (const auto folder = chooseFolder(box->text().toStdString())) {
        box->setText(QString::fromStdString(*folder));
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Sends Esc through closeEvent, where the main window is enabled again.
void frmSettings::reject() { close(); }

void frmSettings::closeEvent(QCloseEvent* event) {
  event->accept();
  // Closing the editor makes a disabled main window usable again, but never ends a lock.
  if (!ctx_.state.workstationLocked) {
    // mainWidget() can be null, hence the test before use.
    if (QWidget* main = ctx_.main.mainWidget()) main->setEnabled(true);
  }
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
