#include "frmsheetlist.h"

#include <QCloseEvent>
#include <QMenu>

namespace quillon {

frmSheetList::frmSheetList(ShellContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {}

frmSheetList::~frmSheetList() = default;

void frmSheetList::Load(const std::string& sheetKey, int slot) {
  ++ctx_.state.registry.OpenSheetCount;
  tag_ = slot;
  caption_ = sheetKey;
  setWindowTitle(QString::fromStdString(sheetKey));
}

void frmSheetList::Load_Click() {}
void frmSheetList::RefreshFlexGrids() {}
void frmSheetList::RefreshMainForm() {}
void frmSheetList::RefreshTempSheet() {}
void frmSheetList::txtMarket_LostFocus() {}

std::string frmSheetList::boxText(const std::string&) const { return {}; }
void frmSheetList::setBoxText(const std::string&, const std::string&) {}
void frmSheetList::setTradeFolders(const std::string&, const std::string&) {}

void frmSheetList::closeEvent(QCloseEvent* event) {
  if (!ctx_.state.EXITAPPFLAG && !boolDeleted) {
    event->ignore();
    return;
  }
  ctx_.state.registry.markFree(tag_);
  --ctx_.state.registry.OpenSheetCount;
  event->accept();
}

}  // namespace quillon
