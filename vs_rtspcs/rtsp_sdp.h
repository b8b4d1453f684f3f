// Session description (RFC 4566) in memory: parsed from a DESCRIBE reply body,
// printed back as SDP text, and interpreted into what the stream carries.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOP_SDP_ARRAY_SIZE 64
#define SDP_STRING_INNER_SIZE 64
#define MIN_AS_TEXT_LEN 32

typedef struct sdp_string {
    uint32_t len;  // with terminator; 0 when unset
    char *str;     // null when unset
    char inner[SDP_STRING_INNER_SIZE];
} sdp_string;

// Growable array of items of one kind. Items that hold inner text buffers are
// relocated (not copied) when the array grows.
typedef struct sdp_array {
    uint32_t size;       // capacity; 0 until the first add
    uint32_t array_len;  // items in use
    void *items;
    uint32_t item_size;
    void (*item_release)(void *item);
    void (*item_relocate)(void *item, ptrdiff_t delta);
} sdp_array;

typedef struct sdp_bandwidth {
    sdp_string type;
    uint32_t bandwidth;
} sdp_bandwidth;

typedef struct sdp_attribute {
    sdp_string key;
    sdp_string value;
} sdp_attribute;

typedef struct sdp_connection {
    sdp_string nettype;
    sdp_string addrtype;
    sdp_string address;
    uint32_t ttl;
    uint32_t addr_number;
} sdp_connection;

typedef struct sdp_time {
    sdp_string start;
    sdp_string stop;
    sdp_array repeat;  // of sdp_string
} sdp_time;

typedef struct sdp_zone {
    sdp_string time;
    sdp_string typed_time;
} sdp_zone;

typedef struct sdp_key {
    sdp_string type;
    sdp_string data;
} sdp_key;

typedef struct sdp_origin {
    sdp_string username;
    sdp_string sess_id;
    sdp_string sess_version;
    sdp_string nettype;
    sdp_string addrtype;
    sdp_string addr;
} sdp_origin;

typedef struct rtsp_sdp_media {
    sdp_string media;
    int32_t port;
    int32_t num_ports;  // -1 when the m= line gave no count
    sdp_string proto;
    sdp_array fmts;         // of sdp_string
    sdp_string information;
    sdp_array connections;  // of sdp_connection
    sdp_array bandwidths;   // of sdp_bandwidth
    sdp_key key;
    sdp_array attributes;   // of sdp_attribute
} rtsp_sdp_media_t;

typedef struct rtsp_sdp_message {
    sdp_string version;
    sdp_origin origin;
    sdp_string session_name;
    sdp_string information;
    sdp_string uri;
    sdp_array emails;       // of sdp_string
    sdp_array phones;       // of sdp_string
    sdp_connection connection;
    sdp_array bandwidths;   // of sdp_bandwidth
    sdp_array times;        // of sdp_time
    sdp_array zones;        // of sdp_zone
    sdp_key key;
    sdp_array attributes;   // of sdp_attribute
    sdp_array medias;       // of rtsp_sdp_media_t
} rtsp_sdp_message_t;

// ---- Session description ------------------------------------------------------
// A record embedded in another structure starts zeroed; init then sets it up, and
// on a record set up before it releases everything first.
int rtsp_sdp_message_new(rtsp_sdp_message_t **msg);
int rtsp_sdp_message_init(rtsp_sdp_message_t *msg);
int rtsp_sdp_message_uninit(rtsp_sdp_message_t *msg);
int rtsp_sdp_message_free(rtsp_sdp_message_t *msg);
int rtsp_sdp_message_parse(const char *text, size_t length, rtsp_sdp_message_t *msg);
int rtsp_sdp_message_as_text(const rtsp_sdp_message_t *msg, char *buffer, size_t size);
int rtsp_sdp_media_as_text(const rtsp_sdp_media_t *media, char *buffer, size_t size);
int rtsp_sdp_message_dump(const rtsp_sdp_message_t *msg);
int rtsp_sdp_media_dump(const rtsp_sdp_media_t *media);
int rtsp_sdp_address_is_multicast(const char *nettype, const char *addrtype, const char *address);

const char *rtsp_sdp_message_get_version(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_version(rtsp_sdp_message_t *msg, const char *version);
const sdp_origin *rtsp_sdp_message_get_origin(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_origin(rtsp_sdp_message_t *msg, const char *username, const char *sess_id,
                                const char *sess_version, const char *nettype, const char *addrtype,
                                const char *addr);
const char *rtsp_sdp_message_get_session_name(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_session_name(rtsp_sdp_message_t *msg, const char *name);
const char *rtsp_sdp_message_get_information(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_information(rtsp_sdp_message_t *msg, const char *information);
const char *rtsp_sdp_message_get_uri(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_uri(rtsp_sdp_message_t *msg, const char *uri);
const char *rtsp_sdp_message_get_email(const rtsp_sdp_message_t *msg, uint32_t idx);
uint32_t rtsp_sdp_message_emails_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_email(rtsp_sdp_message_t *msg, const char *email);
const char *rtsp_sdp_message_get_phone(const rtsp_sdp_message_t *msg, uint32_t idx);
uint32_t rtsp_sdp_message_phones_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_phone(rtsp_sdp_message_t *msg, const char *phone);
const sdp_connection *rtsp_sdp_message_get_connection(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_connection(rtsp_sdp_message_t *msg, const char *nettype, const char *addrtype,
                                    const char *address, uint32_t ttl, uint32_t addr_number);
const sdp_bandwidth *rtsp_sdp_message_get_bandwidth(const rtsp_sdp_message_t *msg, uint32_t idx);
uint32_t rtsp_sdp_message_bandwidths_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_bandwidth(rtsp_sdp_message_t *msg, const char *type, uint32_t value);
const sdp_time *rtsp_sdp_message_get_time(const rtsp_sdp_message_t *msg, uint32_t idx);
uint32_t rtsp_sdp_message_times_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_time(rtsp_sdp_message_t *msg, const char *start, const char *stop,
                              const char **repeat);
const sdp_zone *rtsp_sdp_message_get_zone(const rtsp_sdp_message_t *msg, uint32_t idx);
uint32_t rtsp_sdp_message_zones_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_zone(rtsp_sdp_message_t *msg, const char *time, const char *typed_time);
const sdp_key *rtsp_sdp_message_get_key(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_set_key(rtsp_sdp_message_t *msg, const char *type, const char *data);
const sdp_attribute *rtsp_sdp_message_get_attribute(const rtsp_sdp_message_t *msg, uint32_t idx);
const char *rtsp_sdp_message_get_attribute_val(const rtsp_sdp_message_t *msg, const char *key);
const char *rtsp_sdp_message_get_attribute_val_n(const rtsp_sdp_message_t *msg, const char *key, uint32_t nth);
uint32_t rtsp_sdp_message_attributes_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_attribute(rtsp_sdp_message_t *msg, const char *key, const char *value);
const rtsp_sdp_media_t *rtsp_sdp_message_get_media(const rtsp_sdp_message_t *msg, uint32_t idx);
uint32_t rtsp_sdp_message_medias_len(const rtsp_sdp_message_t *msg);
int rtsp_sdp_message_add_media(rtsp_sdp_message_t *msg, rtsp_sdp_media_t *media);
rtsp_sdp_media_t *rtsp_sdp_message_next_media(rtsp_sdp_message_t *msg);

// ---- Media description --------------------------------------------------------
int rtsp_sdp_media_new(rtsp_sdp_media_t **media);
int rtsp_sdp_media_init(rtsp_sdp_media_t *media);
int rtsp_sdp_media_uninit(rtsp_sdp_media_t *media);
int rtsp_sdp_media_free(rtsp_sdp_media_t *media);

const char *rtsp_sdp_media_get_media(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_set_media(rtsp_sdp_media_t *media, const char *value);
int32_t rtsp_sdp_media_get_port(const rtsp_sdp_media_t *media);
int32_t rtsp_sdp_media_get_num_ports(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_set_port_info(rtsp_sdp_media_t *media, int32_t port, int32_t num_ports);
const char *rtsp_sdp_media_get_proto(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_set_proto(rtsp_sdp_media_t *media, const char *proto);
const char *rtsp_sdp_media_get_format(const rtsp_sdp_media_t *media, uint32_t idx);
uint32_t rtsp_sdp_media_formats_len(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_add_format(rtsp_sdp_media_t *media, const char *format);
const char *rtsp_sdp_media_get_information(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_set_information(rtsp_sdp_media_t *media, const char *information);
const sdp_connection *rtsp_sdp_media_get_connection(const rtsp_sdp_media_t *media, uint32_t idx);
uint32_t rtsp_sdp_media_connections_len(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_add_connection(rtsp_sdp_media_t *media, const char *nettype, const char *addrtype,
                                  const char *address, uint32_t ttl, uint32_t addr_number);
const sdp_bandwidth *rtsp_sdp_media_get_bandwidth(const rtsp_sdp_media_t *media, uint32_t idx);
uint32_t rtsp_sdp_media_bandwidths_len(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_add_bandwidth(rtsp_sdp_media_t *media, const char *type, uint32_t value);
const sdp_key *rtsp_sdp_media_get_key(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_set_key(rtsp_sdp_media_t *media, const char *type, const char *data);
const sdp_attribute *rtsp_sdp_media_get_attribute(const rtsp_sdp_media_t *media, uint32_t idx);
const char *rtsp_sdp_media_get_attribute_val(const rtsp_sdp_media_t *media, const char *key);
const char *rtsp_sdp_media_get_attribute_val_n(const rtsp_sdp_media_t *media, const char *key, uint32_t nth);
uint32_t rtsp_sdp_media_attributes_len(const rtsp_sdp_media_t *media);
int rtsp_sdp_media_add_attribute(rtsp_sdp_media_t *media, const char *key, const char *value);

// ---- Interpretation after DESCRIBE ---------------------------------------------

#define RTSP_PARAM_SET_STORE 256

// What the session learns about the stream from its description.
typedef struct rtsp_sdp_stream_info {
    int video_type;     // media_type codes, 0 until learned
    int audio_type;
    int video_bps;
    int audio_bps;
    int fps;
    double rec_fps;     // "videoframerate" of recordings
    int video_frames;   // "videoframes" / "audioframes" of recordings
    int audio_frames;
    int width;
    int height;
    int audio_clock_rate;  // clock rate of the audio rtpmap, 0 when none
    int audio_channels;    // channels of the audio rtpmap, 0 when none
    // Parameter sets, each stored after its own start code 00 00 00 01.
    uint8_t vps[RTSP_PARAM_SET_STORE];
    int vps_len;
    uint8_t sps[RTSP_PARAM_SET_STORE];
    int sps_len;
    uint8_t pps[RTSP_PARAM_SET_STORE];
    int pps_len;
    int track_nums;     // descriptions walked before the walk ended, at most 2
} rtsp_sdp_stream_info_t;

// Picture size from a sequence parameter set (video_type 12 or 13); data starts at
// the byte after the first NAL header byte. Returns 0 and fills width and height.
typedef int (*rtsp_sdp_sps_size_fn)(int video_type, const uint8_t *data, int len, int *width, int *height);

// Empties msg, parses the DESCRIBE body (text, zero-terminated) into it and fills
// info (which the caller has cleared or filled from an earlier description).
// 0 on success; -1 for an invalid description, -2 for one without media.
int rtsp_sdp_interpret(rtsp_sdp_message_t *msg, const char *text, size_t length,
                       rtsp_sdp_stream_info_t *info, rtsp_sdp_sps_size_fn sps_size);

// SETUP URL of a media description into out: its "control" attribute when that is
// a whole URL, else base_url "/" control. -1 without a control attribute or room.
int rtsp_sdp_control_url(const rtsp_sdp_media_t *media, const char *base_url, char *out, size_t size);

#ifdef __cplusplus
}
#endif
