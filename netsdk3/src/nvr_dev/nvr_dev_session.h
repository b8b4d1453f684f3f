// One TCP connection to an NVR speaking its binary command protocol: login, heartbeat and
// command transactions. The session runs its receiving, heartbeat and time-out checks on
// its own scheduler "NvrSessScher"; commands are sent from the callers' threads, which
// wait for their replies.
#pragma once

#include <cstdint>

#include "nvr_dev_def.h"
#include "nvr_dev_proto.h"

// Timing of a session. Every session takes the values in force when it is created.
typedef struct tNvrSessionIntervals {
    int first_delay_ms;          // first heartbeat and first time-out check (500)
    int heartbeat_ms;            // heartbeat period (30,000)
    int trans_check_ms;          // time-out check period (1,000)
    int trans_timeout_ms;        // age after which the check fails a transaction (2,000)
    int wait_limit_ms;           // longest a caller waits for its reply (3,000)
    int connect_timeout_ms;      // connect at login (1,000)
    int login_reply_timeout_ms;  // login answer (3,000)
} tNvrSessionIntervals;

// The values above.
tNvrSessionIntervals nvr_dev_session_default_intervals(void);
// Sets the timing of sessions created from now on; null restores the defaults. Values
// that are not positive are replaced by their defaults.
void nvr_dev_session_set_intervals(const tNvrSessionIntervals* intervals);

struct tNVRDevSession;

// A session for the NVR record (address, port, user and password are read at open).
// Null on allocation failure.
tNVRDevSession* nvr_dev_session_create(tNVRDev* owner);
// Connects and logs in. Returns the login message's length (56 or 92), or -1.
int nvr_dev_session_open(tNVRDevSession* session);
// Sends one command and, with wait 1, waits for its reply: the reply body is copied into
// data_out up to cap_out bytes, and reply_len (when given) receives the body's whole
// length, so a caller can tell a reply that was short or cut. Returns 20 + len_in on
// success, -1 on failure (bad input, connection down, send failure, no reply in time, or a
// reply with a non-zero result). With wait 0 the call returns once the request is sent and
// neither data_out nor reply_len is used.
int nvr_dev_session_send_cmd(tNVRDevSession* session, int cmd, const void* data_in, int len_in, void* data_out,
                             int cap_out, int wait, uint32_t* reply_len = nullptr);
// 1 logged in, 0 created, -1 failed; 0 for a null session.
int nvr_dev_session_get_state(tNVRDevSession* session);
// Stops heartbeat, time-out check and reading, closes the connection and fails every
// waiting command at once; the session then leaves its owner record alone.
int nvr_dev_session_close(tNVRDevSession* session);
// Drops one reference; the last one ends the session's thread and frees it.
int nvr_dev_session_release(tNVRDevSession* session);
// The record's session with one reference taken for the caller, who gives it back with
// nvr_dev_session_release; null when the record has none (or is null).
tNVRDevSession* nvr_dev_session_hold(tNVRDev* dev);
