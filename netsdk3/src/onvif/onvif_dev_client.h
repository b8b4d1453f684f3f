// ONVIF SOAP operations of the device, imaging, media and media2 services. Every call
// makes its own gSOAP context with the operation's time-outs, adds the UsernameToken
// digest while the device's useWsse is 1, logs SOAP faults and destroys the context on
// every return path. Calls of one device record may run on several threads: the profile
// array is guarded by the record's profile lock.
//
// Results, unless a function says otherwise:
//   ONVIF_RC_OK (0)        the device answered and the record was updated;
//   ONVIF_RC_FAILED (-1)   a precondition failed (nothing sent), no context could be made,
//                          memory ran out, the endpoint is no http address of the device's
//                          host (nothing sent), or the answer lacked what the call needs;
//   a gSOAP error code     the request failed: ONVIF_RC_SOAP_FAULT for a SOAP fault,
//                          ONVIF_RC_HTTP_401 for an HTTP 401 answer or a NotAuthorized
//                          fault (refused credentials), other positive codes
//                          for a connection that failed, timed out or broke off.
#pragma once

#include "config_records.h"
#include "onvif_types.h"

struct soap;

// Result codes. Some operations answer a refusal (a SOAP fault or HTTP 401) with a code of
// their own, which the connect sequence tells apart from other failures.
enum eOnvifResult {
    ONVIF_RC_OK = 0,
    ONVIF_RC_FAILED = -1,
    ONVIF_RC_REFUSED = -3,          // GetDeviceInformation and the media2 reads: refused
    ONVIF_RC_SOAP_FAULT = 12,       // gSOAP's SOAP_FAULT
    ONVIF_RC_HTTP_401 = 401,
    ONVIF_RC_REFUSED_QUERY = 253,   // GetServices and GetHostname: refused
    ONVIF_RC_NO_SERVICES = 255,     // GetServices: the device listed no service
};

// Call context with receive and connect time-outs in milliseconds (0 = 1 s each); the
// whole answer must arrive within the receive time-out. It never reads the standard input
// nor writes the standard output: a request to an endpoint in which the runtime finds no
// host fails at once. Null when memory runs out.
struct soap *onvif_soap_new(int recvTimeoutMs, int connectTimeoutMs);
void onvif_soap_free(struct soap *soap);

/* ---- device service ("http://ip:port/onvif/device_service") ---- */

// Fills the service addresses of dev->capa (and dev->subscribed from the events part), each
// pinned to the device (onvif_address.h): one on another host is used on the device's
// host and port with its path, one that is no http address is left out (logged). -1 also
// when the answer holds no capabilities. Any failure turns the digest on.
int onvif_get_capabilities(tOnvifDev *dev);
// Takes the media2 address, pinned as the capabilities are, when the device lists one apart
// from the media address (an unusable one leaves media2 empty). 0 with at least one
// service, ONVIF_RC_NO_SERVICES with none, ONVIF_RC_REFUSED_QUERY when refused. Any
// failure turns the digest on.
int onvif_get_services(tOnvifDev *dev, int includeCapability);
// Fills devInfo (firmware version) and vendorType. ONVIF_RC_REFUSED when refused. Any
// failure turns the digest on.
int onvif_get_device_information(tOnvifDev *dev);
// Marks vendorType ONVIF_VENDOR_IP_CAMERA for the host name "HT_HD_IPNC".
// ONVIF_RC_REFUSED_QUERY when refused. Any failure turns the digest on.
int onvif_get_hostname(tOnvifDev *dev);
// Sets the device clock to utc with the local zone. -1 also when the local offset has no
// zone in the table (nothing sent).
int onvif_set_system_date_time(tOnvifDev *dev, int index, const tOnvifDateTime *utc);
// The POSIX zone text ("CET-1", "IST-5:30") for an offset east of UTC in minutes, from
// the zone table; null when the table has no zone with that offset.
const char *onvif_posix_zone_name(int eastOffsetMinutes, char *buf, int bufLen);

/* ---- imaging service (address capa->imaging, video source of profile `index`) ---- */

// Fills dev->imgOptions; a range whose ends are equal (or missing) becomes 255..0.
int onvif_get_Img_options(tOnvifDev *dev, int index);
// Fills bright, contrast, saturation and sharpness scaled to 0..255; hue 0.
int onvif_get_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index);
// Reads the current settings, then sends them with the four values scaled back.
int onvif_set_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index);

/* ---- media service, version 1.0 (address capa->media) ---- */

// Replaces the profile array. A refusal comes back as ONVIF_RC_HTTP_401 (also for a SOAP
// fault); the first failure turns the digest on and the request is sent once more after
// 100 ms.
int onvif_get_profiles(tOnvifDev *dev);
// Fills streamUrl[index] (index 0 or 1). A URI on another host is used on the device's
// host with its own port and path (logged). -1 also for an answer without a URI, one that
// is no rtsp URI, or one too long for the field.
int onvif_get_stream_url(tOnvifDev *dev, int index);
// Asks for the snapshot address and only logs it, pinned as the service addresses are; -1
// when it is no http address.
int onvif_get_snapshot_uri(tOnvifDev *dev, int index);
// Notes the H.264 resolutions offered in the resolution fields of dev. Needs more than
// one profile.
int onvif_get_video_encoder_options(tOnvifDev *dev, int index);
// Fills the stream part from the encoder configuration of profile `index` and sets the
// profile's extEncoding. -1 (no log line) for a failed precondition, -1 for an answer
// without a configuration.
int onvif_get_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index);
// Reads the current configuration, then sends it with the stream part's values. -1 for a
// codec this service has no name for (nothing sent) and when no resolution can be sent.
int onvif_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index);
// Fills the time and name fields of the OSD record from the text OSDs.
int onvif_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index);
// Reads the OSDs, then sends one SetOSD per text OSD; the first failure ends it and is
// returned.
int onvif_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index);
// Asks the profile's encoder for a key frame.
int onvif_set_sync_point(tOnvifDev *dev, int index);

/* ---- media2 service (address capa->media2) ---- */

// Fills media2Token (and media2EncoderToken for ONVIF_VENDOR_MSF50) of the loaded
// profiles. ONVIF_RC_REFUSED when refused; any failure turns the digest on.
int onvif_get_media2_profile(tOnvifDev *dev);
// As the media 1.0 options call, from the first option set.
int onvif_media2_get_video_encoder_options(tOnvifDev *dev, int index);
// Fills the stream part from the profile's configuration (the only one when one comes
// back). ONVIF_RC_REFUSED when refused (the digest turns on); -1 when the answer holds no
// configuration for the index.
int onvif_media2_get_video_encoder_configs(tOnvifDev *dev, tVideoEncStream *venc, int index);
// Reads the configuration as above and sends it changed in place. ONVIF_RC_REFUSED when
// the read is refused; -1 for a codec other than H.264 and H.265 (nothing sent) and when
// no resolution can be sent.
int onvif_media2_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index);
// As the media 1.0 OSD calls, on the media2 service.
int onvif_media2_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index);
int onvif_media2_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index);
int onvif_media2_set_sync_point(tOnvifDev *dev, int index);

/* ---- encoding codes ---- */

// Forms of onvif_parse_ext_encoding.
enum { ONVIF_ENC_FORM_PLAIN = 0, ONVIF_ENC_FORM_EXTENSION = 1 };
// ONVIF_CODEC_H265 for "<ExtVEncoding>H265</ExtVEncoding>" (extension form) or "H265"
// (plain form), ONVIF_CODEC_H264 otherwise.
int onvif_parse_ext_encoding(int form, const char *text);
// Writes "H264" for ONVIF_CODEC_H264 and "H265" for ONVIF_CODEC_H265 (5 bytes with the
// zero); leaves buf unchanged otherwise.
void onvif_set_encoding_fourcc(int codec, char *buf);
// Direction 0, media 1.0 encoding to profile videoCodec: MPEG4 (1) 2, H264 (2) 0, H265 (3)
// 1, anything else -1 (logged). Direction 1, back: 1 -> 3, 2 -> 1, anything else 2.
int onvif_map_encoding(int direction, int value);
// Direction 1: 4..7 and 13..16 give 1, 10 gives 2, others 0. Direction 0: 0 -> 1, 1 -> 4,
// 2 -> 10, others 0.
int onvif_map_encoding_type(int direction, int value);
