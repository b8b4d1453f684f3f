// The cloud platform session: starts the cloud layer, signs in to the platform and installs
// the layer's callbacks; and at the end shuts the layer and the library down. Credentials
// are passed on and never written to a log line.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tP2pSessionRequest {
    int32_t region;        // 0 to 4; any other value is taken as 0
    char user[64];
    char password[64];
    char appKey[32];
    char appSecret[128];
    char host[256];        // the platform's API endpoint
} tP2pSessionRequest;

// The platform's result code (200 signed in), or -1 when the layer cannot start or the
// request is null; 0 or 1 when the library refused the call without a code.
int p2p_dev_session_open(const tP2pSessionRequest *request);
// Ends the layer, the library and the handle nodes. 0; -1 (nothing done) on the layer's
// own thread.
int p2p_dev_session_close(void);

#ifdef __cplusplus
}
#endif
