/*
 * Shows a folder tree beside the trade files of the chosen folder. Both ways in, a call from
 * outside and a click in the tree, end in setFolder, which checks the path, reads the names and
 * only then changes folder_ and the two lists. following_ marks the time in which setFolder itself
 * moves the tree.
 */
#include "tradefolderlists.h"

#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "bulkimport.h"
#include "quillonerror.h"

namespace quillon {

TradeFolderLists::TradeFolderLists(QWidget* parent) : QWidget(parent) {
  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setRootPath("/");
  DirLoad = new QTreeView(this);
  DirLoad->setObjectName("DirLoad");
  DirLoad->setModel(folders_);
  // Column 0 is the name; the size, type and date columns are hidden.
  for (int c = 1; c < folders_->columnCount(); ++c) DirLoad->hideColumn(c);
  DirLoad->header()->hide();
  fileLoad = new QListWidget(this);
  fileLoad->setObjectName("fileLoad");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(DirLoad, 3);
  row->addWidget(fileLoad, 2);
  connect(DirLoad->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TradeFolderLists::folderChosen);
  // The folders are read in the background: the chosen one comes into view once they are there.
  connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
    DirLoad->scrollTo(DirLoad->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
}

void TradeFolderLists::setFolder(const std::string& folder) {
  std::error_code ec;
  // Makes the path absolute and resolves dots by text alone: "/data/in/../trd/" becomes
  // "/data/trd/", and the loop below drops the last slash. A lone "/" is kept.
  std::string path = std::filesystem::absolute(folder, ec).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (ec || !std::filesystem::is_directory(path, ec)) {
    throw QuillonError(errnum::PathNotFound, "QUILLON2007", "Path not found: " + folder);
  }
  // Read before anything is changed: if this throws, folder_ and the file list still belong to the
  // earlier folder.
  const std::vector<std::string> names = TradeFilesIn(path);
  folder_ = path;
  fileLoad->clear();
  for (const auto& n : names) fileLoad->addItem(QString::fromStdString(n));
  // Setting the current index emits currentChanged, and folderChosen would call setFolder again
  // from inside itself without this flag.
  following_ = true;
  const QModelIndex index = folders_->index(QString::fromStdString(path));
  DirLoad->setCurrentIndex(index);
  // Opens each parent up to the root, since a folder inside a closed branch cannot be scrolled to.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) DirLoad->expand(up);
  DirLoad->scrollTo(index, QAbstractItemView::PositionAtCenter);
  following_ = false;
}

// Returns null only if the asked folder was shown. Otherwise it falls back to the current folder
// and still returns the first failure, so the caller can report it.
std::exception_ptr TradeFolderLists::showFolder(const std::string& folder) {
  try {
    setFolder(folder);
    return nullptr;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    try {
      setFolder(std::filesystem::current_path().string());
    } catch (...) {
      // Not even the current folder can be listed; the lists stay empty.
    }
    return failure;
  }
}

std::vector<std::string> TradeFolderLists::files() const {
  std::vector<std::string> out;
  for (int i = 0; i < fileLoad->count(); ++i)
    out.push_back(fileLoad->item(i)->text().toStdString());
  return out;
}

// Does nothing before a first folder was set; throws as setFolder does if the folder has gone
// since.
void TradeFolderLists::refreshFiles() {
  if (!folder_.empty()) setFolder(folder_);
}

void TradeFolderLists::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Laid out only now: the chosen folder can be brought into view.
  QTimer::singleShot(0, this, [this] {
    DirLoad->scrollTo(DirLoad->currentIndex(), QAbstractItemView::PositionAtCenter);
  });
}

void TradeFolderLists::folderChosen() {
  if (following_) return;
  try {
    setFolder(folders_->filePath(DirLoad->currentIndex()).toStdString());
  } catch (...) {
    // No exception may leave a slot called by Qt, so the failure goes to the callback, if one is
    // set.
    if (onFolderFailure) onFolderFailure(std::current_exception());
  }
}

}  // namespace quillon
