#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "settingseditor.h"
#include "shellcontext.h"

class QComboBox;
class QLineEdit;

namespace quillon {

// "Settings": the trade-file folders and date patterns of the four sources, the online switches
// with their delays and the price server. Update stores the row and has the main window load
// again what it uses of it.
class frmSettings : public QDialog {
  Q_OBJECT

 public:
  explicit frmSettings(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmSettings() override;

  void cmdDefaults_Click();
  void cmdUpdate_Click();

  std::array<QLineEdit*, 4> txtPath{};
  std::array<QLineEdit*, 4> txtFormat{};
  std::array<QComboBox*, 2> comOnline{};
  std::array<QComboBox*, 2> comDelay{};
  QLineEdit* txtServerIP = nullptr;

  // The folder browser of a double-click on a path box: the chosen folder, or nothing on Cancel.
  std::function<std::optional<std::string>(const std::string& start)> chooseFolder;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void showRow(const SettingsRow& row);
  SettingsRow row() const;

  ShellContext& ctx_;
};

}  // namespace quillon
