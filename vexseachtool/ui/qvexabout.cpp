/*
 * Fills the About form with the fixed version text and the build time, and leads both of its
 * buttons to the one closing path, reject.
 */
#include "qvexabout.h"

#include "builddate.h"
#include "dialogframe.h"
#include "ui_qvexabout.h"

namespace {

const char kVersion[] = "V2.0.0";

}  // namespace

QVexAbout::QVexAbout(QWidget *parent) : QMoveDialog(parent), ui_(new Ui::QVexAbout) {
    ui_->setupUi(this);
    connect(ui_->Close, &QAbstractButton::clicked, this, &QVexAbout::OnButtonClose);
    ui_->Close->setFocusPolicy(Qt::NoFocus);
    connect(ui_->pushButton_OK, &QAbstractButton::clicked, this, &QVexAbout::OnButtonAffirm);
    ui_->label_verssion->setText(tr("Verssion: ") + kVersion);
    // The two macros hold the moment this source file was compiled, so a build that does not
    // recompile it keeps showing the earlier time.
    ui_->label_relese_date->setText(tr("Release date: ") + CompilerDateTimeText(__DATE__, __TIME__));
}

QVexAbout::~QVexAbout() { delete ui_; }

void QVexAbout::OnButtonClose() { reject(); }

void QVexAbout::OnButtonAffirm() { OnButtonClose(); }

void QVexAbout::paintEvent(QPaintEvent *) { PaintStandardFrame(this); }
