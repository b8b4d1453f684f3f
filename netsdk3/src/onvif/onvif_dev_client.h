// ONVIF SOAP operations of the device, imaging, media and media2 services. Every call
// makes its own gSOAP context with the operation's time-outs, adds the UsernameToken
// digest while the device's useWsse is 1, logs SOAP faults and destroys the context on
// every return path.
//
// Results: 0 success; the gSOAP error code on a SOAP failure (12 SOAP fault, 401 HTTP
// 401, 28 connection failed or timed out ...); -1 when a precondition fails or a context
// cannot be made; special codes as noted.
#pragma once

#include "config_records.h"
#include "onvif_types.h"

struct soap;

// Call context with receive and connect time-outs in milliseconds (0 = 1 s each).
struct soap *onvif_soap_new(int recvTimeoutMs, int connectTimeoutMs);
void onvif_soap_free(struct soap *soap);

// Device service ("http://ip:port/onvif/device_service").
int onvif_get_capabilities(tOnvifDev *dev);
// 0 with at least one service, 255 with none, 253 for a refusal (fault or HTTP 401).
int onvif_get_services(tOnvifDev *dev, int includeCapability);
// -3 for a refusal.
int onvif_get_device_information(tOnvifDev *dev);
// 253 for a refusal.
int onvif_get_hostname(tOnvifDev *dev);
int onvif_set_system_date_time(tOnvifDev *dev, int index, const tOnvifDateTime *utc);
// The POSIX zone text ("CET-1", "IST-5:30") for an offset east of UTC in minutes, from
// the zone table; null when the table has no zone with that offset.
const char *onvif_posix_zone_name(int eastOffsetMinutes, char *buf, int bufLen);

// Imaging service.
int onvif_get_Img_options(tOnvifDev *dev, int index);
int onvif_get_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index);
int onvif_set_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index);

// Media service (version 1.0).
int onvif_get_profiles(tOnvifDev *dev);
int onvif_get_stream_url(tOnvifDev *dev, int index);
int onvif_get_snapshot_uri(tOnvifDev *dev, int index);
int onvif_get_video_encoder_options(tOnvifDev *dev, int index);
int onvif_get_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index);
int onvif_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index);
int onvif_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index);
int onvif_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index);
int onvif_set_sync_point(tOnvifDev *dev, int index);

// Media2 service; -3 for a refusal where noted in the .cpp.
int onvif_get_media2_profile(tOnvifDev *dev);
int onvif_media2_get_video_encoder_options(tOnvifDev *dev, int index);
int onvif_media2_get_video_encoder_configs(tOnvifDev *dev, tVideoEncStream *venc, int index);
int onvif_media2_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index);
int onvif_media2_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index);
int onvif_media2_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index);
int onvif_media2_set_sync_point(tOnvifDev *dev, int index);

// Conversions. Forms of onvif_parse_ext_encoding:
enum { ONVIF_ENC_FORM_PLAIN = 0, ONVIF_ENC_FORM_EXTENSION = 1 };
// 7 for H265 ("<ExtVEncoding>H265</ExtVEncoding>" or "H265"), 2 otherwise.
int onvif_parse_ext_encoding(int form, const char *text);
// Writes "H264" for 2 and "H265" for 7; leaves buf unchanged otherwise.
void onvif_set_encoding_fourcc(int codec, char *buf);
int onvif_map_encoding(int direction, int value);
int onvif_map_encoding_type(int direction, int value);
