// The base of every table of the main window (the three device tables and the log table):
// one look (14-pixel SimSun, 27-pixel rows, whole-row single selection, no editing,
// "Index" in the top-left corner), a worker of its own on which the subclass runs its
// commands, and the hooks the subclasses fill in.
#pragma once

#include <QPoint>
#include <QTableWidget>

#include "qvexheaderview.h"
#include "tableworker.h"

class QAbstractSlider;

class QVEXTableWidget : public QTableWidget {
    Q_OBJECT

public:
    explicit QVEXTableWidget(QWidget *parent = nullptr);
    ~QVEXTableWidget() override;

    virtual void SetScrollSlider(QAbstractSlider *slider);
    // Creates the header view and the columns.
    virtual void InitTable();
    // Column widths and resize modes.
    virtual void InitHeaderWidth();
    // Inserts a row of empty items at row, centred; 0, or -1 (logged) for row -1.
    virtual int AddTableContent(int row);

    void InitTableStyle();
    // mode: 0 Interactive, 1 Stretch, 2 Fixed, 3 ResizeToContents; width -1 keeps the width.
    void SetHeaderWidth(int column, int width, int mode);

signals:
    void hoverIndexChanged(int row);
    void SendSetCheckedAll(bool checked);
    // A query: the connected header writes its check-all state into checked.
    void SendGetCheckedAll(bool &checked);

protected slots:
    virtual void RecvManage();
    // Sorts the rows by the column's items: 1 descending, 2 ascending, else nothing.
    virtual void RecvSetSortIndex(int column, eSortOrder order);
    virtual void SetHoverIndex(int row);
    virtual void RecvCurrentitemRightClicked(QPoint pos);
    virtual void RecvCurrentitemClicked(int row, int column);
    virtual void RecvCurrentitemDoubleClicked(int row, int column);

protected:
    // Paints the corner button like a header section.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // The most derived destructor calls this first, so that no command still queued on
    // the worker reaches members that are going.
    void StopWorker() { worker_.Stop(); }
    // Inserts a row at row holding an empty item per column with the given alignment; 0,
    // or -1 (logged) for row -1.
    int InsertEmptyRow(int row, Qt::Alignment alignment);

    QAbstractSlider *m_pScrollSlider = nullptr;
    int m_nFrozenColumns = -1;
    TableWorker worker_;
};
