// Any reply a camera (or anyone answering in its name) sends to the detail fetch, read by
// every step's reader, and any NVR status answer: nothing crashes, every text cut into a
// block stays inside its array with its terminating zero and is whole UTF-8.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "detailreplies.h"

namespace {

template <size_t N>
void CheckText(const char (&field)[N]) {
    const size_t length = strnlen(field, N);
    if (length >= N)
        abort();  // no terminating zero
    const QByteArray bytes(field, static_cast<int>(length));
    if (QString::fromUtf8(bytes).toUtf8() != bytes)
        abort();  // a character was cut in two
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString reply = QString::fromUtf8(bytes);

    tVBatchInformation update;
    ReadVersion(reply, update);
    ReadUptime(reply, update);
    ReadBootArgs(reply, update);
    ReadHumanDetect(reply, update);
    AliconfP2P(reply);
    DanaleP2P(reply);
    ReadWifiCfg(reply, update);
    ReadWifiList(reply, update);
    ReadEthCfg(reply, update);
    ReadAudioCfg(reply, update);
    ReadDevAppOpt(reply, update);
    CloudLightType(reply);
    ReadOsd(reply, update);
    ReadOsdStrings(reply, update);
    ReadOsdStyle(reply, update);

    CheckText(update.osd.name);
    for (const tOsdStrItem &item : update.osdString.item)
        CheckText(item.content);
    for (int i = 0; i < VXP_OSDSTR_ITEMS; ++i)
        if (update.osdString.item[i].index != i)
            abort();
    if (update.osd.cfgSize != 188 || update.osdString.cfgSize != 1168 || update.osdStyle.cfgSize != 20 ||
        update.human.cfgSize != 1644)
        abort();

    QByteArray answer = bytes.left(kNvrStatusSize);
    answer.append(QByteArray(kNvrStatusSize - answer.size(), '\0'));
    NvrP2PText(answer);
    NvrP2PText(bytes);
    return 0;
}
