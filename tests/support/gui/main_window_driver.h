// Driving the real main window as an installer does: checking rows of a device table,
// choosing an entry of the Tool menu or of a row's menu (and handling the dialog it opens),
// and reading back a row's cells.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "batchcolumns.h"

class QVexBatchTableWidget;
class QWidget;

namespace vs::test {

// The text of the cell in the given column of the row holding the device, "" when none.
QString RowCellText(const QVexBatchTableWidget &table, const QString &deviceId, eBatchTableType column);
// The device IDs of the table's rows, top to bottom.
QStringList RowDeviceIds(const QVexBatchTableWidget &table);
// Ticks the check box of every row, as the installer clicks them one by one.
void CheckEveryRow(QVexBatchTableWidget &table);

// Arms the next popup menu: its entry with that text is chosen, and onDialog runs with the
// modal dialog the entry opens (none armed when onDialog is empty). A menu without the
// entry is closed, and missing is set when given.
void ChooseFromNextMenu(const QString &entry, std::function<void(QWidget *)> onDialog, bool *missing = nullptr);
// Opens the tool bar's Tool menu of the window and chooses entry, as ChooseFromNextMenu.
void ChooseFromToolMenu(QWidget *window, const QString &entry, std::function<void(QWidget *)> onDialog,
                        bool *missing = nullptr);
// Types address, mask and gateway into the IP settings dialog and presses its OK.
void TypeAddressAndConfirm(QWidget *dialog, const QString &address, const QString &mask, const QString &gateway);
// Opens the context menu of the row holding the device (making it the current row), as a
// right click on its ID cell does; returns once the menu has closed.
void OpenRowMenu(QVexBatchTableWidget &table, const QString &deviceId);

}  // namespace vs::test
