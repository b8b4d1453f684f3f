// The configuration records that the ONVIF operations fill and apply: the OSD, picture
// and video encoder records of the VXP configuration table, with the same layouts as the
// camera configuration records (the first field is the record's size).
#pragma once

#include <stdint.h>

#ifndef VS_CFG_RECORDS_OSD_IMAGE_VENC
#define VS_CFG_RECORDS_OSD_IMAGE_VENC

typedef struct tOsdCfg {
    int32_t cfgSize;
    int32_t id;
    char name[128];
    int32_t timeen, timeleft, timetop;
    int32_t bpsen, bpsleft, bpstop;
    int32_t nameen, nameleft, nametop;
    int32_t gpsen, gpsleft, gpstop;
    int32_t osdcolormode;
} tOsdCfg;

typedef struct tImageCfg {
    int32_t cfgSize;
    int32_t id;
    int32_t nightluma, bright, contrast, hue, saturation, sharpness;
    int32_t lampfrequency, reverse, gain, stren, brightlevel, suppress;
} tImageCfg;

typedef struct tVideoEncStream {
    int32_t enable, fps, gop, bps, standard, fixfps, fixbps, vencsize, width, height, codec;
} tVideoEncStream;

typedef struct tVideoEncCfg {
    int32_t cfgSize;
    tVideoEncStream stream[2];  // main, sub
} tVideoEncCfg;

#endif
