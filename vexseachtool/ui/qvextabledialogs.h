// The dialog a device table opens itself from a row: the P2P code dialog. The program's
// dialog factory, which stands above the tables and the video panes, takes this over with
// every other dialog, so a test can record what a row opens.
#pragma once

class QWidget;
struct tVBatchInformation;

class QVexTableDialogs {
public:
    virtual ~QVexTableDialogs() = default;

    // Runs the P2P code dialog of device modally.
    virtual void OpenP2PCodeDialog(const tVBatchInformation &device, QWidget *parent);
};

// The one that the tables use unless given another.
QVexTableDialogs &DefaultTableDialogs();
