#include "frmcolumnprofile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ownedwindow.h"

namespace quillon {
namespace {

// The new row joins the list through its constructor, which also makes the list its owner. It must
// be in the list before setSelected, since the selection belongs to the list.
void fill(QListWidget* list, const std::vector<ColumnProfileLists::Item>& items) {
  list->clear();
  for (const auto& item : items) {
    auto* row = new QListWidgetItem(QString::fromStdString(item.text), list);
    row->setSelected(item.marked);
  }
}

// Matches rows to items by position, so the widget must still show the items in the order fill
// gave them. The double bound keeps the index valid if the lengths ever differ.
void read(const QListWidget* list, std::vector<ColumnProfileLists::Item>& items) {
  for (int i = 0; i < list->count() && i < static_cast<int>(items.size()); ++i) {
    items[static_cast<size_t>(i)].marked = list->item(i)->isSelected();
  }
}

}  // namespace

frmColumnProfile::frmColumnProfile(ShellContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
  setObjectName("frmColumnProfile");
  setWindowTitle("Column Profile");
  SetUpOwnedWindow(*this);

  auto* lblProfile = new QLabel("Profile For :", this);
  lblProfile->setObjectName("lblProfile");
  comColProfile = new QComboBox(this);
  comColProfile->setObjectName("comColProfile");
  comColProfile->setEditable(true);
  comColProfile->setInsertPolicy(QComboBox::NoInsert);
  comColProfile->setEditText("Combo1");
  auto list = [this](const char* name) {
    auto* l = new QListWidget(this);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    return l;
  };
  List1 = list("List1");
  List2 = list("List2");
  auto check = [this](const char* name, const char* caption) {
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    return c;
  };
  chkAll1 = check("chkAll1", "All");
  chkNone1 = check("chkNone1", "None");
  chkAll2 = check("chkAll2", "All");
  chkNone2 = check("chkNone2", "None");
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* cmdAdd = button("cmdAdd", "&ADD");
  QPushButton* cmdRemove = button("cmdRemove", "&REMOVE");
  QPushButton* cmdUp = button("cmdUp", "&UP");
  QPushButton* cmdDown = button("cmdDown", "&DOWN");
  QPushButton* cmdSave = button("cmdSave", "&Save/Apply");
  QPushButton* cmdExit = button("cmdExit", "E&xit");

  auto* top = new QHBoxLayout;
  top->addWidget(lblProfile);
  top->addWidget(comColProfile, 1);
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  for (QPushButton* b : {cmdAdd, cmdRemove, cmdUp, cmdDown}) middle->addWidget(b);
  middle->addStretch(1);
  auto* lists = new QGridLayout;
  auto* label1 = new QLabel("Available", this);
  label1->setObjectName("Label1");
  auto* label2 = new QLabel("Selected", this);
  label2->setObjectName("Label2");
  lists->addWidget(label1, 0, 0, 1, 2);
  lists->addWidget(List1, 1, 0, 1, 2);
  lists->addWidget(chkAll1, 2, 0);
  lists->addWidget(chkNone1, 2, 1);
  lists->addLayout(middle, 1, 2);
  lists->addWidget(label2, 0, 3, 1, 2);
  lists->addWidget(List2, 1, 3, 1, 2);
  lists->addWidget(chkAll2, 2, 3);
  lists->addWidget(chkNone2, 2, 4);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(cmdSave);
  bottom->addWidget(cmdExit);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(lists);
  all->addLayout(bottom);

  // The check boxes act as commands, whatever state a click leaves them in.
  const auto markAll = [this](QCheckBox* other, std::vector<ColumnProfileLists::Item>& items,
                              bool marked) {
    takeMarks();
    other->setChecked(false);
    ColumnProfileLists::markAll(items, marked);
    showLists();
  };
  connect(chkAll1, &QCheckBox::clicked, this,
          [=, this] { markAll(chkNone1, lists_.available, true); });
  connect(chkNone1, &QCheckBox::clicked, this,
          [=, this] { markAll(chkAll1, lists_.available, false); });
  connect(chkAll2, &QCheckBox::clicked, this,
          [=, this] { markAll(chkNone2, lists_.selected, true); });
  connect(chkNone2, &QCheckBox::clicked, this,
          [=, this] { markAll(chkAll2, lists_.selected, false); });
  connect(comColProfile, &QComboBox::currentTextChanged, this,
          &frmColumnProfile::RefreshColProfiles);
  connect(cmdAdd, &QPushButton::clicked, this, &frmColumnProfile::cmdAdd_Click);
  connect(cmdRemove, &QPushButton::clicked, this, &frmColumnProfile::cmdRemove_Click);
  connect(cmdUp, &QPushButton::clicked, this, &frmColumnProfile::cmdUp_Click);
  connect(cmdDown, &QPushButton::clicked, this, &frmColumnProfile::cmdDown_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmColumnProfile::cmdSave_Click);
  connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

  showLists();
  Form_Load();
}

frmColumnProfile::~frmColumnProfile() = default;

void frmColumnProfile::Form_Load() {
  try {
    const std::vector<std::string> objects = ColumnProfileObjects(ctx_.state.db);
    if (objects.empty()) return;  // the lists keep what they start with
    // clear() and the first addItem change the current text and would each start
    // RefreshColProfiles. The signals are held back while the box fills, and one explicit call at
    // the end reads the first profile.
    const QSignalBlocker quiet(comColProfile);
    comColProfile->clear();
    for (const std::string& o : objects) comColProfile->addItem(QString::fromStdString(o));
    comColProfile->setCurrentIndex(0);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "ProfileLOAD");
    return;
  }
  RefreshColProfiles();
}

// Also runs on each change while a name is being typed. A text with no stored row leaves the lists
// as they are, unsaved edits included; a text with a row replaces them.
void frmColumnProfile::RefreshColProfiles() {
  try {
    const auto row = ReadColumnProfile(ctx_.state.db, comColProfile->currentText().toStdString());
    if (!row) return;
    lists_.load(*row);
    showLists();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "ProfileLOAD");
  }
}

void frmColumnProfile::takeMarks() {
  read(List1, lists_.available);
  read(List2, lists_.selected);
  // currentRow() is -1 when no row is current, and showLists then sets none.
  lists_.current = List2->currentRow();
}

void frmColumnProfile::showLists() {
  const QSignalBlocker quiet1(List1);
  const QSignalBlocker quiet2(List2);
  fill(List1, lists_.available);
  fill(List2, lists_.selected);
  if (lists_.current >= 0 && lists_.current < List2->count()) {
    // NoUpdate moves the current row without touching the selection, so the marks fill has just
    // restored stay as they were.
    List2->setCurrentRow(lists_.current, QItemSelectionModel::NoUpdate);
  }
}

void frmColumnProfile::cmdAdd_Click() {
  takeMarks();
  lists_.add();
  showLists();
}

void frmColumnProfile::cmdRemove_Click() {
  takeMarks();
  // The messages are held until the lists are redrawn, so the user reads them with the result
  // already on screen.
  const std::vector<std::string> messages = lists_.remove();
  showLists();
  for (const std::string& m : messages) ctx_.state.app.MsgBox(m);
}

// Hides QWidget::move inside this class: the argument is a step of -1 for up or +1 for down, not a
// screen position.
void frmColumnProfile::move(int direction) {
  takeMarks();
  const auto message = lists_.move(direction);
  showLists();
  if (message) ctx_.state.app.MsgBox(*message);
}

void frmColumnProfile::cmdUp_Click() { move(-1); }
void frmColumnProfile::cmdDown_Click() { move(+1); }

void frmColumnProfile::cmdSave_Click() {
  // Brings the model level with the screen before its selected columns are turned into text. A
  // save that succeeds gives no message and leaves the window open.
  takeMarks();
  try {
    SaveColumnProfile(ctx_.state.db, comColProfile->currentText().toStdString(),
                      lists_.selectedText());
  } catch (...) {
    // Nothing was saved: the user must hear it (the profile would otherwise seem stored).
    ctx_.state.poLog.LogError(std::current_exception(), "ProfileSAVE");
    ctx_.state.app.MsgBox("Error : Profile Not Saved", MsgButtons::OK, MsgIcon::Critical);
  }
}

}  // namespace quillon
