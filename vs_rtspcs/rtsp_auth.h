// Credentials of an RTSP session and the answer to a camera's 401 challenge:
// Digest (RFC 2617, MD5 and MD5-sess, with qop=auth when the camera asks for it)
// or Basic.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rtsp_msg.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rtsp_auth {
    int32_t hashed;   // password holds MD5(user:realm:password) as 32 hex characters
    char *user;
    char *password;
    char *realm;      // of the last challenge
    char *nonce;      // of the last Digest challenge; null for Basic
    // Further parameters of the last Digest challenge.
    char *opaque;
    char *algorithm;  // as the camera wrote it; null when not given
    int32_t qop_auth; // the camera offered qop=auth: answer with qop, nc, cnonce
    int32_t stale;    // the camera said the previous nonce was stale
    uint32_t nc;      // requests answered with the current nonce (qop=auth)
} rtsp_auth_t;

rtsp_auth_t *rtsp_auth_new(const char *user, const char *password, int flag);
void rtsp_auth_free(rtsp_auth_t *auth);
void rtsp_auth_set(rtsp_auth_t *auth, const char *realm, const char *nonce, const char *user,
                   const char *password, int flag);
void rtsp_auth_set_challenge(rtsp_auth_t *auth, const char *realm, const char *nonce);
void rtsp_auth_set_user(rtsp_auth_t *auth, const char *user, const char *password, int flag);
void rtsp_auth_clear_challenge(rtsp_auth_t *auth);
void rtsp_auth_clear_user(rtsp_auth_t *auth);
void rtsp_auth_clear(rtsp_auth_t *auth);
void rtsp_auth_reset_challenge(rtsp_auth_t *auth, const char *realm, const char *nonce);
void rtsp_auth_reset_user(rtsp_auth_t *auth, const char *user, const char *password, int flag);
const char *rtsp_auth_get_user(const rtsp_auth_t *auth);
const char *rtsp_auth_get_password(const rtsp_auth_t *auth);
const char *rtsp_auth_get_realm(const rtsp_auth_t *auth);
const char *rtsp_auth_get_nonce(const rtsp_auth_t *auth);

// Response without qop: MD5(HA1:nonce:HA2). out must hold more than 32 bytes.
char *rtsp_auth_digest_response(const rtsp_auth_t *auth, const char *method, const char *uri,
                                char *out, size_t out_size);

// Reads one challenge text ("Digest realm=..., nonce=..." or "Basic realm=...") into
// the challenge half of auth. 0 when understood, -1 otherwise (auth unchanged).
int rtsp_auth_parse_challenge_text(rtsp_auth_t *auth, const char *challenge);
// Reads the WWW-Authenticate values of a 401 reply, preferring a usable Digest
// challenge over Basic. 0 when one was understood and user and password are set.
int rtsp_auth_parse_challenge(rtsp_auth_t *auth, const rtsp_msg_t *reply);
// The Authorization value for a request (caller frees it), null when realm, user
// or password is missing. With qop=auth a fresh client nonce is made.
char *rtsp_auth_value(rtsp_auth_t *auth, const char *method, const char *uri);
// The same with a given client nonce (for reproducible answers).
char *rtsp_auth_value_cnonce(rtsp_auth_t *auth, const char *method, const char *uri,
                             const char *cnonce);

#ifdef __cplusplus
}
#endif
