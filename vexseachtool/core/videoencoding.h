// The video encoding of a camera's two streams as the camera lists and sets it with
// "devvecfg": the picture-size codes and the sizes each stream offers, the reading of the
// stream groups of a list reply, and the set command that writes them back.
//
// A list reply holds one group per stream, each opened by its marker and closed by "#":
// "[Success]id=0;enable=1;codec=7;vencsize=5;fps=25;...;#id=1;...;#". A value the reply lacks
// is never guessed: it stays missing and is left out of the set command, so the camera
// keeps its own value. fixfps alone is always sent, 0 when the group lacks it.
#pragma once

#include <QList>
#include <QString>

#include "config_records.h"

enum eEncodeStream { ENCODE_STREAM_MAIN = 0, ENCODE_STREAM_SUB = 1, ENCODE_STREAM_COUNT = 2 };

// Codec values of the camera: 2 is H.264; the dialog writes 7 for H.265.
enum eEncodeCodec { ENCODE_CODEC_H264 = 2, ENCODE_CODEC_H265 = 7 };

// One stream's settings. fps, gop, bps and fixbps hold VXP_INT_UNSUPPORTED, and vencsize
// and codec -1, when the reply lacked them (or held no number there); fixfps, which the
// form does not show and the set command always carries, then holds 0.
struct tStreamEncodeParam {
    int fps = VXP_INT_UNSUPPORTED;
    int gop = VXP_INT_UNSUPPORTED;  // I-frame interval
    int bps = VXP_INT_UNSUPPORTED;
    int fixfps = VXP_INT_UNSUPPORTED;
    int fixbps = VXP_INT_UNSUPPORTED;  // 0 variable bit rate, any other value constant
    int vencsize = -1;                 // picture size code
    int codec = -1;
};

// Both streams; a stream whose group the reply did not hold (or did not close) is not
// read, and the set command leaves it out altogether.
struct tVideoEncoding {
    tStreamEncodeParam stream[ENCODE_STREAM_COUNT];
    bool read[ENCODE_STREAM_COUNT] = {false, false};
};

// A picture size a stream's size box offers.
struct tEncodeSize {
    int code;
    const char *name;
};

// The sizes a stream offers, in the order of its size box, up to and including the one
// whose code is maxResolution (all of them when no entry has that code).
QList<tEncodeSize> OfferedSizes(int stream, int maxResolution);

// The size code of the largest picture for a "maxheight" of the capability reply; -1 (and
// a diagnostic line) for a height no size code has.
int HeightToResolution(int height);

// Reads the stream groups of a "devvecfg -act list" reply into *out (reset first). False
// when neither group could be read.
bool ParseVideoEncoding(const QString &reply, tVideoEncoding *out);

// "devvecfg -act set" followed, for each stream that was read, by " -id N" and its codec,
// vencsize, fps, bps, gop, fixfps and fixbps; missing values are left out (fixfps never is).
QString VideoEncodingSetCommand(const tVideoEncoding &values);
