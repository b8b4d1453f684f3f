// What an NVR's reply must be to fill a caller's record. Most read commands answer with
// one record of fixed size; the record search answers with a head and the items it found.
#pragma once

#include <cstddef>
#include <cstdint>

// Record search (command 225): is_over and item_count (int32 each), then up to 512 items
// of 12 bytes. An NVR sends only the items it found, so a reply is usually shorter.
#define NVR_CMD_RECORD_SEARCH_REQ 225
#define NVR_RECORD_SEARCH_HEAD_LEN 8
#define NVR_RECORD_SEARCH_MAX_ITEMS 512
#define NVR_RECORD_SEARCH_ITEM_LEN 12
#define NVR_RECORD_SEARCH_REPLY_LEN \
    (NVR_RECORD_SEARCH_HEAD_LEN + NVR_RECORD_SEARCH_MAX_ITEMS * NVR_RECORD_SEARCH_ITEM_LEN)

// The number of bytes of cmd's reply body that go into the caller's record of record_len
// bytes, or -1 when the reply cannot fill it. The body is body_len bytes long, of which
// body holds the first min(body_len, record_len).
// A fixed record takes a body of exactly its length. The record search takes its head and
// whole items, among them every item its count names (up to the 512 a list holds), and
// hands over at most record_len bytes of them.
long nvr_dev_reply_fill_len(int cmd, const uint8_t* body, uint32_t body_len, size_t record_len);
