/*
 * Drives the device table and its menus with synthetic mouse, key and context menu events, so that
 * the window's own handlers run. Rows are found by the text of their ID cell, and columns through
 * ColumnIndex. Menus and dialogs are handled by callbacks that must be armed before the event that
 * opens them: ChooseFromNextMenu comes first, then the click or OpenRowMenu.
 */
#include "main_window_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "gui_driver.h"
#include "qvexbatchtablewidget.h"

namespace vs::test {

namespace {

// Returns the first matching row, or -1 when no row holds the device.
int RowOf(const QVexBatchTableWidget &table, const QString &deviceId) {
    const int idColumn = table.ColumnIndex(BATCH_COLUMN_ID);
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem *id = table.item(row, idColumn);
        if (id != nullptr && id->text() == deviceId)
            return row;
    }
    return -1;
}

}  // namespace

QString RowCellText(const QVexBatchTableWidget &table, const QString &deviceId, eBatchTableType column) {
    const int row = RowOf(table, deviceId);
    const QTableWidgetItem *cell = row >= 0 ? table.item(row, table.ColumnIndex(column)) : nullptr;
    return cell != nullptr ? cell->text() : QString();
}

QStringList RowDeviceIds(const QVexBatchTableWidget &table) {
    QStringList ids;
    const int idColumn = table.ColumnIndex(BATCH_COLUMN_ID);
    // A row without an ID item adds an empty string, so a position in the list is always the row
    // number.
    for (int row = 0; row < table.rowCount(); ++row)
        ids << (table.item(row, idColumn) != nullptr ? table.item(row, idColumn)->text() : QString());
    return ids;
}

void CheckEveryRow(QVexBatchTableWidget &table) {
    const int checkColumn = table.ColumnIndex(BATCH_COLUMN_CHECK);
    for (int row = 0; row < table.rowCount(); ++row) {
        QWidget *cell = table.cellWidget(row, checkColumn);
        auto *box = cell != nullptr ? cell->findChild<QCheckBox *>("Checked") : nullptr;
        // A click toggles the box, so rows already checked are left alone.
        if (box != nullptr && !box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton);
    }
}

// The callback runs after this function has returned, so it holds copies of entry and onDialog,
// while missing must point to something that still exists then.
void ChooseFromNextMenu(const QString &entry, std::function<void(QWidget *)> onDialog, bool *missing) {
    WhenPopup([entry, onDialog, missing](QWidget *popup) {
        auto *menu = qobject_cast<QMenu *>(popup);
        // A popup that is not a QMenu yields an empty list and ends like a menu without the entry.
        for (QAction *action : menu != nullptr ? menu->actions() : QList<QAction *>()) {
            if (action->text() != entry)
                continue;
            // The dialog's handler is armed before Return is pressed, because a modal dialog
            // opened by the action can keep keyClick from returning until it is closed.
            if (onDialog)
                WhenModal(onDialog);
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        if (missing != nullptr)
            *missing = true;
        popup->close();
    });
}

void ChooseFromToolMenu(QWidget *window, const QString &entry, std::function<void(QWidget *)> onDialog,
                        bool *missing) {
    ChooseFromNextMenu(entry, std::move(onDialog), missing);
    QTest::mouseClick(window->findChild<QPushButton *>("pushButton_Tool"), Qt::LeftButton);
}

void TypeAddressAndConfirm(QWidget *dialog, const QString &address, const QString &mask, const QString &gateway) {
    for (const auto &field : {std::make_pair("lineEdit_IP", address), std::make_pair("lineEdit_Mask", mask),
                              std::make_pair("lineEdit_Gate", gateway)}) {
        auto *edit = dialog->findChild<QLineEdit *>(field.first);
        // With the old text selected, the first typed key replaces it.
        edit->selectAll();
        QTest::keyClicks(edit, field.second);
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
}

void OpenRowMenu(QVexBatchTableWidget &table, const QString &deviceId) {
    const int row = RowOf(table, deviceId);
    if (row < 0)
        return;
    table.setCurrentCell(row, table.ColumnIndex(BATCH_COLUMN_ID));
    // visualRect is in viewport coordinates, so the event goes to the viewport; the global
    // position is passed along for placing the menu.
    const QPoint pos = table.visualRect(table.model()->index(row, table.ColumnIndex(BATCH_COLUMN_ID))).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, table.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(table.viewport(), &event);
}

}  // namespace vs::test
