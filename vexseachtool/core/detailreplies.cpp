#include "detailreplies.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstring>

#include "replyvalue.h"
#include "utf8text.h"

namespace {

// The product key of the cloud product whose cameras carry a (single) fill light.
const char kFillLightProduct[] = "b4kRtGHLmsQ";
// Wi-Fi state of "wifilist -act status" once the camera is connected.
constexpr int kWifiConnected = 5;
// Shortest identifiers that are taken as real: anything shorter is a placeholder.
constexpr int kMinAliconfIdentifier = 7;
constexpr int kMinDanaleIdentifier = 3;

QString Value(const QString &reply, const char *key) { return ExtractReplyValue(reply, key, ";"); }

int IntValue(const QString &reply, const char *key) { return ReplyInt(Value(reply, key)); }

// The text of group `number` of a listing whose groups begin with marker ("id=",
// "index="): from after "<marker><number>" up to the next group's marker, the stop text
// when given, or the end. A null text when the listing has no such group. Groups are
// found by their number, not by their place, so a listing in any order reads the same.
QString GroupText(const QString &reply, const QString &marker, int number, const QString &stop = QString()) {
    const QString head = marker + QString::number(number);
    int from = 0;
    for (;;) {
        const int at = FindReplyKey(reply.mid(from), head);
        if (at < 0)
            return QString();
        const int start = from + at + head.size();
        if (start < reply.size() && reply.at(start).isDigit()) {  // "index=1" inside "index=12"
            from = start;
            continue;
        }
        int end = reply.size();
        const int next = FindReplyKey(reply.mid(start), marker);
        if (next >= 0)
            end = start + next;
        const int stopAt = stop.isEmpty() ? -1 : reply.indexOf(stop, start);
        if (stopAt >= 0 && stopAt < end)
            end = stopAt;
        return reply.mid(start, end - start);
    }
}

}  // namespace

QString DeviceOnlineText() { return QCoreApplication::translate("QDeviceList", "Device Online"); }

QString DeviceOfflineText() { return QCoreApplication::translate("QDeviceList", "Device Offline"); }

QString P2PText(bool online, const QString &identifier) {
    return (online ? DeviceOnlineText() : DeviceOfflineText()) + "(" + identifier + ")";
}

int ReplyInt(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

void ReadVersion(const QString &reply, tVBatchInformation &update) {
    update.sSolution = Value(reply, "solution=");
    update.sKernel = Value(reply, "kernelver=");
}

void ReadUptime(const QString &reply, tVBatchInformation &update) {
    update.sOnlineTime = ExtractReplyValue(reply, "System_Uptime#", ",");
}

void ReadBootArgs(const QString &reply, tVBatchInformation &update) {
    update.nMaxHeight = IntValue(reply, "maxheight=");
    update.sCPU = Value(reply, "cpu=");
    update.sSensor = Value(reply, "sensor=");
}

void ReadHumanDetect(const QString &reply, tVBatchInformation &update) {
    const QString enable = Value(reply, "enable=");
    update.nHumanDetect = enable == "1" ? 1 : 0;
    update.human.cfgSize = sizeof update.human;
    update.human.enable = ReplyInt(enable);
    update.human.screenenable = IntValue(reply, "screenenable=");
}

QString AliconfP2P(const QString &reply) {
    const QString identifier = Value(reply, "product_key=") + "@" + Value(reply, "device_name=");
    if (identifier.size() < kMinAliconfIdentifier)
        return QString("");
    return P2PText(Value(reply, "connect_status=") == "1", identifier);
}

QString DanaleP2P(const QString &reply) {
    const QString identifier = Value(reply, "danale_id=");
    if (identifier.size() < kMinDanaleIdentifier)
        return QString("");
    return P2PText(Value(reply, "status=") == "1", identifier);
}

// The Wi-Fi configuration lists its DHCP switch as "dhcp" (the wired one is "ethdhcp").
void ReadWifiCfg(const QString &reply, tVBatchInformation &update) { update.nWifiDHCP = IntValue(reply, "dhcp="); }

void ReadWifiList(const QString &reply, tVBatchInformation &update) {
    if (IntValue(reply, "status=") == kWifiConnected)
        update.sWifiIP = Value(reply, "ip_address=");
}

void ReadEthCfg(const QString &reply, tVBatchInformation &update) {
    update.nIPAdaptive = IntValue(reply, "ipadaen=");
    update.nDHCP = IntValue(reply, "ethdhcp=");
}

void ReadAudioCfg(const QString &reply, tVBatchInformation &update) { update.nAudioIn = IntValue(reply, "inenable="); }

bool ReadDevAppOpt(const QString &reply, tVBatchInformation &update) {
    const QString ptz = Value(reply, "ptz=");
    if (!ptz.isEmpty())
        update.nPTZ = ReplyInt(ptz);
    const QString lamp = Value(reply, "lampselect=");
    if (!lamp.isEmpty() && ReplyInt(lamp) != 0) {
        update.nLightType = 2;
        return true;
    }
    return false;
}

int CloudLightType(const QString &reply) { return reply.contains(kFillLightProduct) ? 1 : 0; }

void ReadOsd(const QString &reply, tVBatchInformation &update) {
    // A camera with several channels lists each after "id=<n>;"; the record holds channel 0.
    const QString channel = GroupText(reply, "id=", 0);
    const QString text = channel.isNull() ? reply : channel;
    tOsdCfg &osd = update.osd;
    osd = tOsdCfg{};
    osd.cfgSize = sizeof osd;
    CopyUtf8(osd.name, Value(text, "name="));
    osd.timeen = IntValue(text, "timeen=");
    osd.timeleft = IntValue(text, "timeleft=");
    osd.timetop = IntValue(text, "timetop=");
    osd.bpsen = IntValue(text, "bpsen=");
    osd.bpsleft = IntValue(text, "bpsleft=");
    osd.bpstop = IntValue(text, "bpstop=");
    osd.nameen = IntValue(text, "nameen=");
    osd.nameleft = IntValue(text, "nameleft=");
    osd.nametop = IntValue(text, "nametop=");
    osd.gpsen = IntValue(text, "gpsen=");
    osd.gpsleft = IntValue(text, "gpsleft=");
    osd.gpstop = IntValue(text, "gpstop=");
    osd.osdcolormode = IntValue(text, "osdcolormode=");
}

void ReadOsdStrings(const QString &reply, tVBatchInformation &update) {
    tOsdStrCfg &strings = update.osdString;
    strings = tOsdStrCfg{};
    strings.cfgSize = sizeof strings;
    strings.font = IntValue(reply, "font=");
    strings.gnum = IntValue(reply, "gnum=");
    strings.size = IntValue(reply, "size=");
    for (int i = 0; i < VXP_OSDSTR_ITEMS; ++i) {
        tOsdStrItem &item = strings.item[i];
        item.index = i;
        const QString entry = GroupText(reply, "index=", i, "#");
        if (entry.isNull())
            continue;  // a missing entry stays empty
        item.enable = IntValue(entry, "enable=");
        item.left = IntValue(entry, "left=");
        item.top = IntValue(entry, "top=");
        CopyUtf8(item.content, Value(entry, "content="));
    }
}

void ReadOsdStyle(const QString &reply, tVBatchInformation &update) {
    tOsdStyleCfg &style = update.osdStyle;
    style.cfgSize = sizeof style;
    style.colormode = IntValue(reply, "colormode=");
    style.font = IntValue(reply, "font=");
    style.width = IntValue(reply, "width=");
    style.height = IntValue(reply, "height=");
}

QString NvrP2PText(const QByteArray &answer) {
    constexpr int kOnlineAt = 4;
    constexpr int kIdentifierAt = 8;
    if (answer.size() < kNvrStatusSize)
        return QString("");
    // The NVR protocol is little-endian.
    const qint32 online = qFromLittleEndian<qint32>(answer.constData() + kOnlineAt);
    const char *identifier = answer.constData() + kIdentifierAt;
    const size_t room = static_cast<size_t>(kNvrStatusSize - kIdentifierAt);
    return P2PText(online == 1, QString::fromUtf8(identifier, static_cast<int>(strnlen(identifier, room))));
}
