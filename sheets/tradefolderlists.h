#pragma once

#include <QWidget>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QFileSystemModel;
class QListWidget;
class QTreeView;

namespace quillon {

// The folder and file lists of the trade-file import windows: one folder tree (the machine has
// one root, so no drive list) and the list of the chosen folder's "*.txt" files, matched without
// regard to case. Choosing a folder in the tree fills the file list.
class TradeFolderLists : public QWidget {
  Q_OBJECT

 public:
  explicit TradeFolderLists(QWidget* parent = nullptr);

  // Shows `folder` in both lists; a folder that does not exist throws and changes nothing.
  void setFolder(const std::string& folder);
  // setFolder, falling back to the program's current folder when `folder` cannot be shown; the
  // failure is handed back for the window to log (nothing when there was none).
  std::exception_ptr showFolder(const std::string& folder);
  const std::string& folder() const { return folder_; }
  // The file list's entries, in its order.
  std::vector<std::string> files() const;
  // Reads the folder's files again.
  void refreshFiles();

  // A failure while following a folder chosen in the tree (logged by the window).
  std::function<void(const std::exception_ptr&)> onFolderFailure;

  QTreeView* DirLoad = nullptr;
  QListWidget* fileLoad = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void folderChosen();

  QFileSystemModel* folders_ = nullptr;
  std::string folder_;
  bool following_ = false;
};

}  // namespace quillon
