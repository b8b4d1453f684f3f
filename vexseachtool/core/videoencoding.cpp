#include "videoencoding.h"

#include <iterator>

#include "listedvalue.h"
#include "vexlog.h"
#include "vxpparams.h"

namespace {

// The size boxes' entries, smallest picture first (the camera's own code order is not).
const tEncodeSize kMainSizes[] = {{7, "VGA"}, {2, "D1"},  {3, "720P"}, {8, "960P"}, {5, "1080P"},
                                  {9, "3M"},  {12, "4M"}, {13, "5M"},  {16, "6M"}, {15, "8M"}};
const tEncodeSize kSubSizes[] = {{0, "QCIF"}, {1, "CIF"}, {11, "360P"}, {7, "VGA"}, {2, "D1"}};

// Size codes the camera may report; 14 is not one, and 4, 6 and 10 are never offered.
bool IsSizeCode(int code) { return (code >= 0 && code <= 13) || code == 15 || code == 16; }

struct tHeightCode {
    int height;
    int code;
};
const tHeightCode kHeights[] = {{144, 0},  {180, 10},  {240, 6},  {288, 1},   {360, 11},  {480, 7},
                                {576, 2},  {720, 3},   {960, 8},  {1080, 5},  {1200, 4},  {1296, 9},
                                {1536, 9}, {1440, 12}, {1920, 13}, {2048, 16}, {2160, 15}};

// The longest command: both streams with all seven values.
const size_t kCommandCapacity = 2048;

// A number of the group, or missing when the key is absent or holds no number: a value
// the camera did not give is not made up as 0 and written back.
int GroupInt(const QString &group, const char *key, int missing) {
    bool ok = false;
    const int value = ListedValue(group, QLatin1String(key)).toInt(&ok, 10);
    return ok ? value : missing;
}

bool ReadStream(const QString &reply, int stream, tStreamEncodeParam *out) {
    // Each group runs from its marker to its "#"; an open group may be cut off anywhere.
    const QString group = ListedGroup(reply, QString("id=%1;").arg(stream));
    if (group.isNull())
        return false;
    out->fps = GroupInt(group, "fps", VXP_INT_UNSUPPORTED);
    out->gop = GroupInt(group, "gop", VXP_INT_UNSUPPORTED);
    out->bps = GroupInt(group, "bps", VXP_INT_UNSUPPORTED);
    // fixfps has no control and is always written back; a group without it gives 0.
    out->fixfps = GroupInt(group, "fixfps", 0);
    out->fixbps = GroupInt(group, "fixbps", VXP_INT_UNSUPPORTED);
    out->vencsize = GroupInt(group, "vencsize", -1);
    out->codec = GroupInt(group, "codec", -1);
    if (out->vencsize != -1 && !IsSizeCode(out->vencsize))
        VEX_LOG_ERR("not find resolution type:%d\n", out->vencsize);
    return true;
}

// -1 marks a missing size or codec; the command builder knows only the SDK's marker.
int OrMissing(int value) { return value == -1 ? VXP_INT_UNSUPPORTED : value; }

}  // namespace

QList<tEncodeSize> OfferedSizes(int stream, int maxResolution) {
    const tEncodeSize *begin = stream == ENCODE_STREAM_MAIN ? std::begin(kMainSizes) : std::begin(kSubSizes);
    const tEncodeSize *end = stream == ENCODE_STREAM_MAIN ? std::end(kMainSizes) : std::end(kSubSizes);
    QList<tEncodeSize> sizes;
    for (const tEncodeSize *size = begin; size != end; ++size) {
        sizes << *size;
        if (size->code == maxResolution)
            break;
    }
    return sizes;
}

int HeightToResolution(int height) {
    for (const tHeightCode &entry : kHeights) {
        if (entry.height == height)
            return entry.code;
    }
    VEX_LOG_ERR("not find resolution. height:%d\n", height);
    return -1;
}

bool ParseVideoEncoding(const QString &reply, tVideoEncoding *out) {
    *out = tVideoEncoding();
    for (int stream = 0; stream < ENCODE_STREAM_COUNT; ++stream)
        out->read[stream] = ReadStream(reply, stream, &out->stream[stream]);
    return out->read[ENCODE_STREAM_MAIN] || out->read[ENCODE_STREAM_SUB];
}

QString VideoEncodingSetCommand(const tVideoEncoding &values) {
    char command[kCommandCapacity] = "devvecfg -act set";
    for (int stream = 0; stream < ENCODE_STREAM_COUNT; ++stream) {
        if (!values.read[stream])
            continue;
        const tStreamEncodeParam &s = values.stream[stream];
        vxp_add_int_param(command, sizeof command, "id", stream);
        vxp_add_int_param(command, sizeof command, "codec", OrMissing(s.codec));
        vxp_add_int_param(command, sizeof command, "vencsize", OrMissing(s.vencsize));
        vxp_add_int_param(command, sizeof command, "fps", s.fps);
        vxp_add_int_param(command, sizeof command, "bps", s.bps);
        vxp_add_int_param(command, sizeof command, "gop", s.gop);
        vxp_add_int_param(command, sizeof command, "fixfps", s.fixfps);
        vxp_add_int_param(command, sizeof command, "fixbps", s.fixbps);
    }
    return QString::fromLatin1(command);
}
