/*
 * Hooks a grid's context-menu request to a menu built anew for each click.
 */
#include "gridcopymenu.h"

#include <QMenu>

#include "gridhelpers.h"

namespace quillon {

void InstallCopyMenu(FlexGrid& grid) {
  grid.setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(&grid, &QWidget::customContextMenuRequested, &grid, [&grid](const QPoint& at) {
    QMenu menu(&grid);
    menu.setObjectName("mnuHidden");
    QAction* copy = menu.addAction("Copy");
    copy->setObjectName("mnuCopy");
    // The click position arrives in viewport coordinates. exec() returns null when the menu is
    // dismissed, so nothing is copied then.
    if (menu.exec(grid.viewport()->mapToGlobal(at)) == copy) CopyGridToClipboard(grid);
  });
}

}  // namespace quillon
