// Encoding codes between the ONVIF texts and the configuration records, and the encoder
// helpers both media services share.
#include "onvif_encoder.h"

#include <string.h>

namespace onvif {

bool options_ready(tOnvifDev *dev, int index, tOnvifProfile *p, const char *address)
{
    // A null dev counts as 0 profiles, so the chain stops before load_profile sees it. The tokens
    // are read only after load_profile has filled *p. address is dereferenced unchecked and must
    // not be null.
    int n = dev ? profile_count(dev) : 0;
    return n > 0 && n != 1 && load_profile(dev, index, p) && p->token[0] && address[0] &&
           p->vecToken[0];
}

bool resolution_to_send(const tOnvifDev *dev, bool mainSizes, const tVideoEncStream *venc, int *w,
                        int *h)
{
    // Work on copies: venc stays as it is, and *w and *h are written only on success.
    int width = venc->width, height = venc->height;
    // Only the width is swapped here. With sub576Width 704, a 352x576 stream goes out as 704x576.
    if (height == 576 && dev->sub576Width > 0)
        width = dev->sub576Width;
    if (mainSizes) {
        // Both listed dimensions must be positive, so a listed width is never paired with the
        // fixed height.
        if (width == 2048 && height == 1536 && dev->main2kWidth > 0 && dev->main2kHeight > 0) {
            width = dev->main2kWidth;
            height = dev->main2kHeight;
        } else if (width == 2592 && height == 1520 && dev->main4mWidth > 0 && dev->main4mHeight > 0) {
            width = dev->main4mWidth;
            height = dev->main4mHeight;
        } else if (width == 2560 && height == 1920 && dev->main5mWidth > 0 && dev->main5mHeight > 0) {
            width = dev->main5mWidth;
            height = dev->main5mHeight;
        }
    }
    if (width <= 0 || height <= 0)
        return false;
    *w = width;
    *h = height;
    return true;
}

}  // namespace onvif

int onvif_parse_ext_encoding(int form, const char *text)
{
    if (!text)
        return ONVIF_CODEC_H264;
    // Whitespace around the element or value is layout, not content.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    size_t n = strlen(text);
    // Testing n first keeps text[n - 1] inside the string when the text is empty or all
    // whitespace.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    const char *want = form == ONVIF_ENC_FORM_EXTENSION ? "<ExtVEncoding>H265</ExtVEncoding>" : "H265";
    // Equal length plus equal bytes makes this an exact, case-sensitive match: "h265" or "H265 x"
    // yields H264, as does any other text.
    return n == strlen(want) && strncmp(text, want, n) == 0 ? ONVIF_CODEC_H265 : ONVIF_CODEC_H264;
}

// buf needs 5 bytes, since the copy includes the terminating zero. A codec other than these two
// leaves buf untouched.
void onvif_set_encoding_fourcc(int codec, char *buf)
{
    if (!buf)
        return;
    if (codec == ONVIF_CODEC_H264)
        memcpy(buf, "H264", 5);
    else if (codec == ONVIF_CODEC_H265)
        memcpy(buf, "H265", 5);
}

int onvif_map_encoding(int direction, int value)
{
    if (direction == 0) {
        switch (value) {
        case 1: return 2;
        case 2: return 0;
        case 3: return 1;
        default:
            VS_LOG_ERR("Not support such encoding type now! enc_type: %d\n", value);
            return -1;
        }
    }
    // Reverses the direction 0 table: 3 became 1 there and 1 becomes 3 here. The default covers 0,
    // which came from 2, but also gives 2 for unknown values instead of an error.
    switch (value) {
    case 1: return 3;
    case 2: return 1;
    default: return 2;
    }
}

int onvif_map_encoding_type(int direction, int value)
{
    // Several values fold into one here, so a round trip can change the value: 7 gives 1, and 1
    // goes back as 4.
    if (direction == 1) {
        if ((value >= 4 && value <= 7) || (value >= 13 && value <= 16))
            return 1;
        return value == 10 ? 2 : 0;
    }
    switch (value) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 10;
    default: return 0;
    }
}
