// WS-Security UsernameToken with a password digest (UsernameToken Profile 1.0):
// Password = Base64(SHA-1(nonce + created + password)), sent with the Base64 nonce and
// wsu:Created in the SOAP header.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct soap;

extern const char *const ONVIF_WSSE_PASSWORD_DIGEST_URI;
extern const char *const ONVIF_WSSE_BASE64_URI;

// Adds the token to the context's next request. An empty or null user adds nothing.
// Returns 0 (SOAP_OK), or -1 when memory in the context runs out.
int onvif_wsse_add_username_token_digest(struct soap *soap, const char *id, const char *user,
                                         const char *password);

// Computes the 20-byte digest of nonce, created text and password.
void onvif_wsse_digest(const uint8_t *nonce, size_t nonceLen, const char *created,
                       const char *password, uint8_t out[20]);

// Server side: 0 when the received header carries a UsernameToken for `user` whose
// digest matches `password`; -1 otherwise.
int onvif_wsse_verify_digest(struct soap *soap, const char *user, const char *password);
