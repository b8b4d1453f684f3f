/*
 * Builds and checks the digest form of the WS-Security username token on a gSOAP context. The
 * sending path makes a nonce, takes the current UTC time as text, hashes both with the password
 * and hangs the token on the SOAP header. The checking path takes nonce and time from a received
 * header, repeats the same hash and compares the 20 bytes. Both go through onvif_wsse_digest, so a
 * change to its input order or encoding affects both sides.
 */
#include "onvif_wsse.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <random>

#include "debug_log.h"
#include "sha1.h"
#include "soapH.h"

const char *const ONVIF_WSSE_PASSWORD_DIGEST_URI =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
const char *const ONVIF_WSSE_BASE64_URI =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";

// Takes the raw nonce bytes, not their Base64 text, and created exactly as it stands in the
// message. A null password is hashed as an empty one.
void onvif_wsse_digest(const uint8_t *nonce, size_t nonceLen, const char *created,
                       const char *password, uint8_t out[20])
{
    tSha1Context ctx;
    sha1_reset(&ctx);
    sha1_input(&ctx, nonce, nonceLen);
    sha1_input(&ctx, created, strlen(created));
    sha1_input(&ctx, password ? password : "", password ? strlen(password) : 0);
    if (!sha1_result(&ctx)) {
        VS_LOG_ERR("ERROR-- could not compute message digest\n");
        return;
    }
    sha1_digest_bytes(&ctx, out);
}

static void make_nonce(uint8_t nonce[20])
{
    // One generator per thread, seeded on the thread's first call, so threads share no generator
    // state. The nonce is four bytes of clock followed by sixteen of generator output.
    thread_local std::mt19937 gen{std::random_device{}()};
    uint32_t words[5];
    words[0] = (uint32_t)time(NULL);
    for (int i = 1; i < 5; ++i)
        words[i] = gen();
    memcpy(nonce, words, sizeof(words));
}

int onvif_wsse_add_username_token_digest(struct soap *soap, const char *id, const char *user,
                                         const char *password)
{
    (void)id;
    if (!user || !*user)
        return SOAP_OK;

    uint8_t nonce[20];
    make_nonce(nonce);
    // xsd:dateTime of now in UTC, as the token profile prescribes
    char created[32];
    time_t now = time(NULL);
    struct tm tmv;
    gmtime_r(&now, &tmv);
    strftime(created, sizeof(created), "%Y-%m-%dT%H:%M:%SZ", &tmv);

    uint8_t digest[20] = {0};
    onvif_wsse_digest(nonce, sizeof(nonce), created, password, digest);

    // A header already on the context is kept, so its other entries survive.
    if (!soap->header) {
        soap->header = soap_new_SOAP_ENV__Header(soap, -1);
        if (!soap->header)
            return -1;
    }
    struct _wsse__Security *sec = soap_new__wsse__Security(soap, -1);
    struct _wsse__UsernameToken *tok = soap_new__wsse__UsernameToken(soap, -1);
    struct _wsse__Password *pw = soap_new__wsse__Password(soap, -1);
    struct wsse__EncodedString *nc = soap_new_wsse__EncodedString(soap, -1);
    char *digest64 = soap_s2base64(soap, digest, NULL, 20);
    char *nonce64 = soap_s2base64(soap, nonce, NULL, 20);
    char *createdCopy = soap_strdup(soap, created);
    char *userCopy = soap_strdup(soap, user);
    // Nothing is linked into the header until every allocation has succeeded, so a failure leaves
    // no partial token there.
    if (!sec || !tok || !pw || !nc || !digest64 || !nonce64 || !createdCopy || !userCopy)
        return -1;
    pw->__item = digest64;
    pw->Type = (char *)ONVIF_WSSE_PASSWORD_DIGEST_URI;
    nc->__item = nonce64;
    nc->EncodingType = (char *)ONVIF_WSSE_BASE64_URI;
    tok->wsse__Username = userCopy;
    tok->wsse__Password = pw;
    tok->wsse__Nonce = nc;
    tok->wsu__Created = createdCopy;
    sec->wsse__UsernameToken = tok;
    soap->header->wsse__Security = sec;
    return SOAP_OK;
}

int onvif_wsse_verify_digest(struct soap *soap, const char *user, const char *password)
{
    if (!soap->header || !soap->header->wsse__Security)
        return -1;
    const struct _wsse__UsernameToken *tok = soap->header->wsse__Security->wsse__UsernameToken;
    if (!tok || !tok->wsse__Username || !tok->wsse__Password || !tok->wsse__Password->__item ||
        !tok->wsse__Nonce || !tok->wsse__Nonce->__item || !tok->wsu__Created)
        return -1;
    if (strcmp(tok->wsse__Username, user) != 0)
        return -1;
    // A missing Type is taken as a digest; a Type naming another form is refused.
    if (tok->wsse__Password->Type && !strstr(tok->wsse__Password->Type, "#PasswordDigest"))
        return -1;
    int nonceLen = 0;
    const char *nonce = soap_base642s(soap, tok->wsse__Nonce->__item, NULL, 0, &nonceLen);
    if (!nonce || nonceLen <= 0)
        return -1;
    uint8_t expect[20];
    onvif_wsse_digest((const uint8_t *)nonce, (size_t)nonceLen, tok->wsu__Created, password, expect);
    int gotLen = 0;
    const char *got = soap_base642s(soap, tok->wsse__Password->__item, NULL, 0, &gotLen);
    // The length is tested first, because memcmp reads 20 bytes from got.
    if (!got || gotLen != 20 || memcmp(got, expect, 20) != 0)
        return -1;
    return 0;
}
