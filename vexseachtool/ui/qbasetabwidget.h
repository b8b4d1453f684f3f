// A tab widget without visible tabs: its pages are switched by the program only.
#pragma once

#include <QTabWidget>

class QBaseTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit QBaseTabWidget(QWidget *parent = nullptr);
};
