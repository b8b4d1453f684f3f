// NVR search: the twelve bytes "SEARCH *NVR/" to UDP 10000 by limited broadcast and, per
// local adapter, to the group 236.236.236.236 and the adapter's directed broadcast. The
// NVRs answer on port 10001, where one socket per adapter listens; a receive loop on the
// search's own thread "NVRSearchScher" turns each answer into a tSearchResult of
// searchType 1 until the search is started again or deleted. The same module sends the
// NVRs' text commands as one multicast datagram.
#pragma once

#include "vs_base_types.h"

typedef struct tNVRDevSearchMng tNVRDevSearchMng;

#define NVR_SEARCH_PORT 10000
#define NVR_ANSWER_PORT 10001
#define NVR_SEARCH_GROUP "236.236.236.236"
#define NVR_TEXT_CMD_PORT 15022
// Longest text command: the room of one UDP datagram.
#define NVR_TEXT_CMD_MAX 65507

tNVRDevSearchMng *nvr_dev_search_create(const tSearchCallback *callback);
// Ends a running receive loop, starts a new one and sends the requests; 0, or -1 for null.
// From the result callback the running loop stays and reads only the new requests' answers.
int nvr_dev_search(tNVRDevSearchMng *search);
// Stops the loop, closes the sockets and frees the object; 0, or -1 for null and from the
// result callback.
int nvr_dev_search_delete(tNVRDevSearchMng *search);

// Sends text (without its terminating zero) from local port 15022 to 236.236.236.236:10000.
// The byte count, 0 when the send gave up, or -1 (null or overlong text, socket failure).
int nvr_dev_send_text_cmd(const char *text);

// Fills result (zeroed by the caller) from one answer text; 0 accepted, -1 dropped (no
// "NVR-IP0:", or its address, or a mask it holds, is no dotted IPv4 address). Every value
// is cut to its field.
int nvr_dev_search_parse_reply(const char *text, tSearchResult *result);
