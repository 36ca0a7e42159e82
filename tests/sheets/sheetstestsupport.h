#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <string>
#include <vector>

#include "form1.h"
#include "frmsheetlist.h"
#include "gridhelpers.h"
#include "settings.h"
#include "sheetcreation.h"
#include "shellcontext.h"
#include "testdb.h"
#include "windowlaunchers.h"

namespace quillon::test {

// The main window as the sheet windows' dialogs see it: it records what they ask of it. With
// hostSheetList it holds the real sheet list among its child windows.
class FakeMainWindow : public MainWindowPort {
 public:
  void hostSheetList(ShellContext& ctx) {
    area = std::make_unique<QMdiArea>();
    list = new Form1(ctx);
    area->addSubWindow(list);
  }

  void QuitApplication() override { calls.push_back("QuitApplication"); }
  void RefreshSheetList() override {
    calls.push_back("RefreshSheetList");
    if (list) list->RefreshFlexGrid();
  }
  std::string selectedSheet() const override {
    return list ? list->grid().Text().toStdString() : std::string();
  }
  // Records which sheet the sheet list asked to open.
  void OpenSheetWindow() override { calls.push_back("OpenSheetWindow " + selectedSheet()); }
  QMdiArea* mdiArea() override { return area.get(); }
  QWidget* mainWidget() override { return nullptr; }
  SheetWindow* activeSheetWindow() override { return active; }

  std::vector<std::string> calls;
  frmSheetList* active = nullptr;
  std::unique_ptr<QMdiArea> area;
  Form1* list = nullptr;
};

// A sheet window registered under its key, whose refresh is recorded instead of run.
class RecordingSheetWindow : public frmSheetList {
 public:
  RecordingSheetWindow(ShellContext& ctx, std::string key)
      : frmSheetList(ctx), key_(std::move(key)), state_(ctx.state) {
    slot_ = state_.registry.AllocateSheetWindowSlot();
    state_.registry.setWindow(slot_, this);
    ++state_.registry.OpenSheetCount;
  }
  ~RecordingSheetWindow() override {
    state_.registry.markFree(slot_);
    --state_.registry.OpenSheetCount;
  }

  std::string caption() const override { return key_; }
  std::string boxText(const std::string& box) const override {
    return box == "txtSymbol" ? key_ : std::string();
  }
  void RefreshFlexGrids() override {
    ++refreshes;
    flagsAtRefresh = {boolRefreshTempSheet, boolRefreshMainForm, boolOptionChanged};
    boolRefreshTempSheet = false;
    boolRefreshMainForm = false;
  }

  int refreshes = 0;
  std::vector<bool> flagsAtRefresh;

 private:
  std::string key_;
  AppState& state_;
  int slot_ = 0;
};

// A test installation with the charge rates loaded and the shell context of the dialogs.
struct DialogFixture {
  DialogFixture() : ctx{t.state, launchers, main} { ChangeCharges(t.state); }

  void makeSheet(const std::string& symbol, const std::string& month3, unsigned month,
                 const std::string& middle = "3500") {
    NewSheetInput in;
    in.key = symbol + month3;
    in.symbol = symbol;
    in.name = in.key + "2007";
    in.middle = middle;
    in.below = "10";
    in.above = "10";
    in.priceDiff = "10";
    in.intRate = "10";
    in.expiry =
        LastThursday(Date{std::chrono::year{2007}, std::chrono::month{month}, std::chrono::day{1}});
    if (CreateNewSheet(t.db, in, t.state.today())) throw std::runtime_error("sheet not created");
  }

  TestInstallation t;
  NoWindowLaunchers launchers;
  FakeMainWindow main;
  ShellContext ctx;
};

inline std::string textOf(QLineEdit* box) { return box->text().toStdString(); }

// Types `text` into a widget key by key, as the user would.
inline void typeInto(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

inline void pressKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// Chooses a combo box entry as a click in its list does.
inline void choose(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text);
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline int64_t scalar(Database& db, const std::string& sql) {
  SQLite::Statement st(db.sql(), sql);
  if (!st.executeStep() || st.getColumn(0).isNull()) return 0;
  return st.getColumn(0).getInt64();
}

}  // namespace quillon::test
