/*
 * Fills a two-panel form from the first camera's encoding reply and turns the edited form into one
 * command for the whole selection. The constructor binds each stream's widgets into m_form, so the
 * later steps run over a stream index instead of naming widgets. m_encoding keeps the values as
 * read and serves both directions: its marks for unreported settings decide which controls
 * ShowStream hides and which values FormValues leaves alone. The capability is read before the
 * form is filled, because it limits the size list.
 */
#include "qvexchannelsetting.h"

#include <QButtonGroup>
#include <QListView>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "replyvalue.h"
#include "ui_qvexchannelsetting.h"
#include "vexlog.h"

namespace {

// Two radio buttons that exclude each other, with the ids the form's pairs use.
void PairUp(QWidget *owner, QRadioButton *first, QRadioButton *second) {
    // The owner deletes the group. Radio buttons under one parent exclude each other by default,
    // so without separate groups choosing a codec could clear the bit-rate mode where they share a
    // parent.
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    group->addButton(first, 0);
    group->addButton(second, 1);
}

}  // namespace

QVexChannelSetting::QVexChannelSetting(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexChannelSetting), m_listDevice(devices) {
    ui->setupUi(this);
    // Filled by position, so the order must follow tStreamForm: CBR before VBR, and the interval
    // first among the numbers, because InitConnect captions entry 0 as the interval.
    m_form[ENCODE_STREAM_MAIN] = {ui->label_Master_Stream,
                                  ui->label_Mster_VideoCode,
                                  ui->radioButton_Master_H264,
                                  ui->radioButton_Master_H265,
                                  ui->label_Mster_Size,
                                  ui->comboBox_Master_Size,
                                  {{ui->label_Mster_Interval, ui->lineEdit_Master_Interval, &tStreamEncodeParam::gop},
                                   {ui->label_Mster_Fps, ui->lineEdit_Master_FPS, &tStreamEncodeParam::fps},
                                   {ui->label_Mster_BPS, ui->lineEdit_Master_BPS, &tStreamEncodeParam::bps}},
                                  ui->label_Mster_Mode,
                                  ui->radioButton_Master_CBR,
                                  ui->radioButton_Master_VBR};
    m_form[ENCODE_STREAM_SUB] = {ui->label_Slave_Stream,
                                 ui->label_Slave_VideoCode,
                                 ui->radioButton_Slave_H264,
                                 ui->radioButton_Slave_H265,
                                 ui->label_Slave_Size,
                                 ui->comboBox_Slave_Size,
                                 {{ui->label_Slave_Interval, ui->lineEdit_Slave_Interval, &tStreamEncodeParam::gop},
                                  {ui->label_Slave_FPS, ui->lineEdit_Slave_FPS, &tStreamEncodeParam::fps},
                                  {ui->label_Slave_BPS, ui->lineEdit_Slave_BPS, &tStreamEncodeParam::bps}},
                                 ui->label_Slave_Mode,
                                 ui->radioButton_Slave_CBR,
                                 ui->radioButton_Slave_VBR};
    // Needs m_form, which in turn needs the widgets that setupUi creates.
    InitConnect();
    if (GetDeviceChannelMsg())
        SetDeviceMsg();
}

QVexChannelSetting::~QVexChannelSetting() { delete ui; }

void QVexChannelSetting::InitConnect() {
    ConnectFrameButtons();
    // The combo box takes ownership of the view, so nothing here deletes it.
    ui->comboBox_Master_Size->setView(new QListView());
    ui->comboBox_Slave_Size->setView(new QListView());
    ui->label_Master_Stream->setText(tr("Master stream"));
    ui->label_Slave_Stream->setText(tr("Slave stream"));
    for (const tStreamForm &form : m_form) {
        form.codecCaption->setText(tr("VideoCode"));
        form.sizeCaption->setText(tr("Size"));
        form.numbers.at(0).caption->setText(tr("Interval"));
        form.modeCaption->setText(tr("BR Mode"));
        PairUp(this, form.h264, form.h265);
        // VBR goes first, so its id 0 and the id 1 of CBR equal the fixbps values that FormValues
        // writes.
        PairUp(this, form.vbr, form.cbr);
    }
}

// A null first camera skips the capability but still goes to ReadDeviceConfig, which must answer
// false for it: the error log further down dereferences the pointer.
bool QVexChannelSetting::GetDeviceChannelMsg() {
    const tVBatchInformation *first = FirstCamera(m_listDevice);
    // The capability only limits the sizes offered: without it the dialog still works.
    QString capability;
    // Text that is no number makes toInt give 0, which is then looked up like any other height.
    if (first != nullptr && ReadCameraConfig(AppDeviceSdk(), *first, "bootargs", &capability))
        m_nMaxResolution = HeightToResolution(ExtractReplyValue(capability, "maxheight=", ";").toInt(nullptr, 10));
    QString reply;
    if (!ReadDeviceConfig(first, "devvecfg", &reply))
        return false;
    if (!ParseVideoEncoding(reply, &m_encoding)) {
        VEX_LOG_ERR("devvecfg reply without a stream group from %s\n", qUtf8Printable(first->sIP));
        ShowReadFailure();
        return false;
    }
    return true;
}

void QVexChannelSetting::SetDeviceMsg() {
    for (int stream = 0; stream < ENCODE_STREAM_COUNT; ++stream)
        ShowStream(stream);
}

// Codec and size use -1 for "not reported", the numbers and the mode VXP_INT_UNSUPPORTED.
// FormValues tests the same marks, so a hidden control is never read back.
void QVexChannelSetting::ShowStream(int stream) {
    const tStreamEncodeParam &values = m_encoding.stream[stream];
    const tStreamForm &form = m_form[stream];

    const bool hasCodec = values.codec != -1;
    for (QWidget *w : {static_cast<QWidget *>(form.codecCaption), static_cast<QWidget *>(form.h264),
                       static_cast<QWidget *>(form.h265)})
        w->setHidden(!hasCodec);
    if (hasCodec)
        (values.codec == ENCODE_CODEC_H264 ? form.h264 : form.h265)->setChecked(true);

    const bool hasSize = values.vencsize != -1;
    form.sizeCaption->setHidden(!hasSize);
    form.size->setHidden(!hasSize);
    // Emptied first, so that filling the panel again would not list the sizes twice.
    form.size->clear();
    if (hasSize) {
        // The size code travels as item data, so reading the choice back depends neither on the
        // order of the list nor on the names shown.
        for (const tEncodeSize &size : OfferedSizes(stream, m_nMaxResolution))
            form.size->addItem(QString::fromLatin1(size.name), size.code);
        // A size the list lacks selects nothing: it is written back as it was read.
        form.size->setCurrentIndex(form.size->findData(values.vencsize));
    }

    for (const tNumberField &number : form.numbers) {
        const bool has = values.*number.value != VXP_INT_UNSUPPORTED;
        number.caption->setHidden(!has);
        number.box->setHidden(!has);
        number.box->setText(has ? QString::number(values.*number.value) : QString());
    }

    const bool hasMode = values.fixbps != VXP_INT_UNSUPPORTED;
    for (QWidget *w : {static_cast<QWidget *>(form.modeCaption), static_cast<QWidget *>(form.cbr),
                       static_cast<QWidget *>(form.vbr)})
        w->setHidden(!hasMode);
    // 0 checks VBR and any other value CBR, which FormValues writes back as 1.
    if (hasMode)
        (values.fixbps == 0 ? form.vbr : form.cbr)->setChecked(true);
}

// Works on a copy, so m_encoding still holds the camera's values after a refusal and the next OK
// starts from them again. On false, out may be partly filled and must not be sent.
bool QVexChannelSetting::FormValues(tVideoEncoding *out) {
    *out = m_encoding;
    for (int stream = 0; stream < ENCODE_STREAM_COUNT; ++stream) {
        if (!out->read[stream])
            continue;
        tStreamEncodeParam &values = out->stream[stream];
        const tStreamForm &form = m_form[stream];
        if (values.codec != -1)
            values.codec = form.h264->isChecked() ? ENCODE_CODEC_H264 : ENCODE_CODEC_H265;
        // With nothing selected the index is -1 and currentData() is invalid; its toInt() would
        // give 0 and overwrite the size that was read.
        if (values.vencsize != -1 && form.size->currentIndex() >= 0)
            values.vencsize = form.size->currentData().toInt();
        for (const tNumberField &number : form.numbers) {
            if (values.*number.value == VXP_INT_UNSUPPORTED)
                continue;
            // The range hints beside the boxes are labels only: a camera's own value outside
            // them (30 fps on the main stream, 10240 kbit/s) goes back as it stands. Only a
            // box without a number is refused, as it holds no value to send.
            bool ok = false;
            // "25" gives 25, while an empty box, "25.5" or a number too large for int leaves ok
            // false.
            const int value = number.box->text().toInt(&ok, 10);
            if (!ok) {
                number.box->setFocus();
                emit SendTip(tr("%1: %2 must be a number").arg(form.title->text(), number.caption->text()));
                return false;
            }
            values.*number.value = value;
        }
        if (values.fixbps != VXP_INT_UNSUPPORTED)
            values.fixbps = form.vbr->isChecked() ? 0 : 1;
    }
    return true;
}

// The form is checked before any camera is contacted, so a refused box changes nothing anywhere.
// Once the command has been handed on the result is true, whatever the single cameras answer.
bool QVexChannelSetting::ApplySetting() {
    tVideoEncoding values;
    if (!FormValues(&values))
        return false;
    // Every camera gets the same values: those of the first camera as the form shows them.
    const QString command = VideoEncodingSetCommand(values);
    tCameraChange change;
    // The lambda holds its own copy of the command and ignores the camera it is called for.
    change.command = [command](const tVBatchInformation &) { return command; };
    change.successText = tr("Modify vedio information successfully");
    change.failureText = tr("Failed to modify the video");
    change.successLog = tr("Modified video successfully");
    change.failureLog = tr("Failed to modify video information");
    ApplyToCameras(AppDeviceSdk(), m_listDevice, change);
    return true;
}
