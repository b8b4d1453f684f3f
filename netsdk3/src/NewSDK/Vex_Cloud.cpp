/*
 * Opens and closes the session with the cloud platform. One way in takes an account and a product
 * type, adds the endpoint and that product's keys, and maps the answer to the program's codes; the
 * other takes keys and host from the caller and returns the layer's code as it is. Both fill a
 * request on the stack for p2p_dev_session_open, and each entry point asks RefusedInDelivery
 * before it reaches the cloud layer.
 */
#include <cstring>

#include "QBaseDev.h"
#include "Vex_Devcie.h"
#include "debug_log.h"
#include "delivery_gate.h"
#include "p2p_dev_session.h"

namespace {

// The platform's API endpoint, and the application key and secret each product signs in
// under (the platform's forms: 8 decimal digits, 32 lower-case hexadecimal digits).
const char kCloudEndpoint[] = "https://openapi.cloud-platform.invalid";
struct ProductKeys {
    int productType;
    const char *appKey;
    const char *appSecret;
};
// Each product type may appear only once: the look-up runs through the whole table, so a later
// duplicate would overwrite the keys of an earlier row.
const ProductKeys kProducts[] = {
    {0x21000111, "21000111", "8c1e5d0a3b7f49e2a6d4c9f0b1e3a5d7"},
    {1, "10000001", "f3a9c2e7d5b1408e9a6c3f7b2d0e4a18"},
    {0x10000011, "10000011", "5b7d2f9e1c4a4836b0e8d3c6a9f1e2b4"},
};

// The platform's codes as the program reads them; other codes pass unchanged.
int MapSessionCode(int code)
{
    // Both 0 and 1 count as no answer. A code without a case keeps its number, so 5000 comes back
    // as 5000.
    switch (code) {
    case 200:
        return VEX_CLOUD_OK;
    case 0:
    case 1:
        return VEX_CLOUD_NO_ANSWER;
    case 4012:
        return VEX_CLOUD_AUTH_FAILED;
    case 4027:
        return VEX_CLOUD_CODE_4027;
    case 4037:
        return VEX_CLOUD_CODE_4037;
    default:
        return code;
    }
}

}  // namespace

int Vex_Cloud_CreateSession(int productType, int region, const char *user, const char *password)
{
    if (vex::RefusedInDelivery(__func__))
        return VEX_CLOUD_NOT_STARTED;
    tP2pSessionRequest request{};
    request.region = region;
    vex::CopyText(request.user, sizeof(request.user), user);
    vex::CopyText(request.password, sizeof(request.password), password);
    vex::CopyText(request.host, sizeof(request.host), kCloudEndpoint);
    for (const ProductKeys &p : kProducts) {
        if (p.productType == productType) {
            vex::CopyText(request.appKey, sizeof(request.appKey), p.appKey);
            vex::CopyText(request.appSecret, sizeof(request.appSecret), p.appSecret);
        }
    }
    int code = p2p_dev_session_open(&request);
    memset(request.password, 0, sizeof(request.password));
    // Tested before the mapping, which would let -1 through unchanged as if the platform had sent
    // it.
    if (code == -1) {
        VS_LOG_ERR("Vex_Cloud_CreateSession: the cloud layer did not start\n");
        return VEX_CLOUD_NOT_STARTED;
    }
    return MapSessionCode(code);
}

int Vex_Cloud_CreateSessionByAuth(const tCloudAuthRequest *request)
{
    // The null test comes first, so a missing request gives -1 without asking the gate.
    if (!request || vex::RefusedInDelivery(__func__))
        return -1;
    tP2pSessionRequest r{};
    r.region = request->region;
    vex::CopyText(r.user, sizeof(r.user), request->user);
    vex::CopyText(r.password, sizeof(r.password), request->password);
    vex::CopyText(r.appKey, sizeof(r.appKey), request->appKey);
    vex::CopyText(r.appSecret, sizeof(r.appSecret), request->appSecret);
    vex::CopyText(r.host, sizeof(r.host), request->host);
    int code = p2p_dev_session_open(&r);
    memset(r.password, 0, sizeof(r.password));
    memset(r.appSecret, 0, sizeof(r.appSecret));
    // Not mapped: the platform's 200 reaches the caller as 200, not as VEX_CLOUD_OK. A -1 can come
    // from the layer as well as from the check above.
    return code;
}

int Vex_Cloud_Exit(void)
{
    if (vex::RefusedInDelivery(__func__))
        return -1;
    // The layer's result is returned unchanged; -1 is also the answer to a refused call, which
    // leaves the session as it was.
    return p2p_dev_session_close();
}
