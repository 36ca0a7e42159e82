#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "clslog.h"
#include "installation.h"
#include "qtappport.h"
#include "shellcontext.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSettings;

namespace quillon {

class AppState;
class Database;
class Form1;
class PriceFeed;
class frmSheetList;

// The program's frame window: the sheet list and the sheet windows are its children. It owns the
// connection, the log, the shared state, the status bar with its two panels, the price feed and
// the four timers, and runs the start-up and the orderly way out.
class frmMDI : public QMainWindow, public MainWindowPort {
  Q_OBJECT

 public:
  static constexpr int kHeightTwips = 10650;
  static constexpr int kWidthTwips = 15360;

  frmMDI(const Installation& inst, WindowLaunchers& launchers, QWidget* parent = nullptr);
  // Message boxes, status texts and the pointer go to `appOverride` when it is given (tests), and
  // the log and the shared state read the time from `clock`.
  frmMDI(const Installation& inst, WindowLaunchers& launchers, AppPort* appOverride,
         clsLog::Clock clock, QWidget* parent = nullptr);
  ~frmMDI() override;

  // The start-up: shows the window, opens the database and the log, loads the sheet list and one
  // window per sheet, the status panels, the rates, folders and patterns and the online switches.
  // False when it failed: the failure is logged ("MDILOAD", or "FORM1LOAD" by the sheet list),
  // shown in a message box, and the window is unloaded; the caller then ends the program.
  bool Load();

  // Valid once Load has opened the database.
  bool hasState() const { return state_ != nullptr; }
  AppState& state();
  ShellContext& context();
  AppPort& appPort();
  Form1* sheetList() const { return form1_; }
  PriceFeed* priceFeed() const { return feed_.get(); }
  void setUserName(const std::string& user);

  QTimer& tmrClock() { return tmrClock_; }
  QTimer& tmrSheetList() { return tmrSheetList_; }
  QTimer& tmrOnlineLoad() { return tmrOnlineLoad_; }
  QTimer& tmrOnlinePrice() { return tmrOnlinePrice_; }
  QLabel* statusPanel(int panel) const;
  // The menu bar entries of the main window itself (shown while no child window with a menu of
  // its own is active).
  QList<QAction*> ownMenuActions() const { return ownMenu_; }
  QAction* recentFileItem(int index) const { return mnuRecentFile_.at(static_cast<size_t>(index)); }

  // How the program ends (by default the application's event loop ends).
  void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }

  // MainWindowPort
  void QuitApplication() override;
  void RefreshSheetList() override;
  std::string selectedSheet() const override;
  void OpenSheetWindow() override;
  QMdiArea* mdiArea() override { return mdi_; }
  QWidget* mainWidget() override { return this; }
  SheetWindow* activeSheetWindow() override;
  SheetWindow* applicationSheetWindow() override;
  void DeleteSheet(const std::string& key) override;
  void ShowSheetList() override;
  void ToggleSheetList(int slot, std::optional<bool>& toggle) override;
  void SwitchSheetListHeight(std::optional<bool>& toggle) override;

  // The active child window (the sheet list or a sheet window), or nullptr.
  QMdiSubWindow* activeChild() const;

  // What the settings editor re-runs after saving.
  void ChangePath() override;
  void ChangeFormat() override;
  void CheckOnlineLoad() override;
  void CheckOnlinePrice() override;

  // Recent files (read from the per-user settings store "MDINote", section "Recent Files").
  void OpenRecentFile(const QString& fileName);
  void LoadRecentFilesMenu();
  void LoadRecentFilesMenu(QSettings& store);
  void ToggleToolbarOption(QWidget* window);

  // Timers and menu commands.
  void tmrClock_Timer();
  void tmrSheetList_Timer();
  void tmrOnlineLoad_Timer();
  void tmrOnlinePrice_Timer();
  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void mnuFileExit_Click();
  void mnuOptionsToolbar_Click();
  void mnuAbout_Click();
  void MDIForm_Unload();
  // The program ends now, from wherever events are being pumped (a signal): the commands' outside
  // programs are ended, an open unit of work is rolled back and the database closed. Nothing is
  // asked or saved. The process must end right after.
  void EndAtOnce();

  // "Tarnwell : QUILLON2007 : ", the date, " : " and the weekday.
  QString clockCaption() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void updateMenus();
  // applicationSheetWindow as the sheet window it is.
  frmSheetList* applicationSheetList();
  void openWindowInSlot(int slot, const std::string& key);
  void failStartup();
  // Asks every shown child window to close; true when none stayed.
  bool closeChildren();
  int childWidth() const;
  // Gives every child window that is neither maximised nor minimised the area's width.
  void fitChildWidths();
  std::string lastLogLine() const;
  void endProgram();
  void recentFileClicked(int index);

  Installation inst_;
  WindowLaunchers& launchers_;
  clsLog::Clock clock_;
  AppPort* appOverride_ = nullptr;
  QtAppPort qtPort_;
  clsLog log_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<ShellContext> ctx_;
  std::string userName_;

  QMdiArea* mdi_ = nullptr;
  Form1* form1_ = nullptr;
  QPointer<QMdiSubWindow> lastActive_;
  QLabel* panel1_ = nullptr;
  QLabel* panel2_ = nullptr;

  QList<QAction*> ownMenu_;
  QAction* mnuOptionsToolbar_ = nullptr;
  std::array<QAction*, 6> mnuRecentFile_{};

  QTimer tmrClock_;
  QTimer tmrSheetList_;
  QTimer tmrOnlineLoad_;
  QTimer tmrOnlinePrice_;
  // After the timers: it holds references to them.
  std::unique_ptr<PriceFeed> feed_;

  std::function<void()> endProgram_;
  bool unloaded_ = false;
};

}  // namespace quillon
