/*
 * Opening runs in a fixed order: the layer's scheduler, the region, the sign-in, then the
 * library's callbacks; closing ends the layer before the handle nodes.
 */
#include "p2p_dev_session.h"

#include <cstring>

#include "debug_log.h"
#include "linkv_stream.h"
#include "log_mask.h"
#include "p2p_dev_sdk.h"
#include "p2p_dev_stream.h"

namespace {

// The scan stops at M, so a source without a terminator is not read past its end; text too long is
// cut, so 40 characters into a 32-byte field keep 31 plus the terminator.
template <size_t N, size_t M>
void copyField(char (&dst)[N], const char (&src)[M]) {
    size_t n = strnlen(src, M);
    if (n >= N) n = N - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

extern "C" {

int p2p_dev_session_open(const tP2pSessionRequest *request) {
    if (!request) {
        VS_LOG_ERR("p2p_dev_session_open param error!\n");
        return -1;
    }
    if (p2p_dev_sdk_init() < 0) return -1;
    // An out-of-range region such as 7 becomes 0 instead of failing the call.
    int region = request->region >= 0 && request->region <= 4 ? request->region : 0;
    VS_LOG_DBG("region:%d domain:%d\n", request->region, region);
    if (!LinkV_Stream_SetDomain(region)) VS_LOG_ERR("LinkV_Stream_SetDomain error!\n");
    LinkV_AuthInfo auth{};
    copyField(auth.appKey, request->appKey);
    copyField(auth.appSecret, request->appSecret);
    copyField(auth.host, request->host);
    copyField(auth.userName, request->user);
    copyField(auth.password, request->password);
    // The application's key and secret and the password stay out of the log.
    VS_LOG_DBG("appKey:%s host:%s user:%s password:%s appSecret:%s\n", LOG_MASK, auth.host, auth.userName, LOG_MASK,
               LOG_MASK);
    int ok = LinkV_Stream_CreateSessionByAuth(&auth);
    VS_LOG_DBG("LinkV_Stream_CreateSessionByAuth ret:%d code:%d\n", ok, auth.resultCode);
    memset(auth.password, 0, sizeof auth.password);
    memset(auth.appSecret, 0, sizeof auth.appSecret);
    // Runs whatever the sign-in returned; callers judge success by the result code alone.
    p2p_stream_init();
    return auth.resultCode;
}

int p2p_dev_session_close(void) {
    VS_LOG_DBG("LinkV_Stream_Exit.\n");
    // Must come first: p2p_stream_uninit deletes nodes without waiting for callbacks still using
    // them.
    if (p2p_dev_sdk_uninit() < 0) return -1;
    p2p_stream_uninit();
    return 0;
}

}  // extern "C"
