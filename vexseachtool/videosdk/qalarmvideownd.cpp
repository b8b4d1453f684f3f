/*
 * Builds the form on construction and deletes it with the window.
 */
#include "qalarmvideownd.h"

#include "ui_qalarmvideownd.h"

QAlarmVideoWnd::QAlarmVideoWnd(QWidget *parent) : QStreamWnd(parent), ui(new Ui_QAlarmVideoWnd) { ui->setupUi(this); }

QAlarmVideoWnd::~QAlarmVideoWnd() { delete ui; }
