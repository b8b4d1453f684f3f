/*
 * Gives the tab widget a tab bar of its own and hides it.
 */
#include "qbasetabwidget.h"

#include <QTabBar>

QBaseTabWidget::QBaseTabWidget(QWidget *parent) : QTabWidget(parent) {
    setTabBar(new QTabBar(this));
    tabBar()->hide();
}
