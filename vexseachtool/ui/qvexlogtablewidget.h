// The operation log: "Time" and "Log", the newest line on top, at most 201 lines. Lines
// arrive as tLogTableManage commands from any thread; the table's worker shows them one
// at a time, in order, on the GUI thread. Nothing is written to a file.
#pragma once

#include "qvextablewidget.h"
#include "tablemessages.h"

class QVexLogTableWidget : public QVEXTableWidget {
    Q_OBJECT

public:
    explicit QVexLogTableWidget(QWidget *parent = nullptr);
    ~QVexLogTableWidget() override;

    void InitTable() override;
    void InitHeaderWidth() override;
    // Inserts a row of empty items at row, aligned left; -1 (logged) for row -1.
    int AddTableContent(int row) override;

signals:
    // Emitted on the worker, once per line to show.
    void SendAddDevice(const tVLogInformation &entry);

public slots:
    // From any thread: queues the command and returns. 0 shows the entries in list order,
    // 1 clears the table. The int has no effect.
    void RecvCommand(const tLogTableManage &command, int);
    // GUI thread: shows one line on top, dropping the oldest beyond 201.
    void RecvAddDevice(const tVLogInformation &entry);
    void RecvClearDevice();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Widens the time column to a whole time in the table's font, when 150 px are too few.
    void FitTimeColumn();
};
