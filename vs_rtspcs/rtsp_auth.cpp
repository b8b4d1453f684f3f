// Credentials of an RTSP session and the Authorization answer to a 401 challenge.
#include "rtsp_auth.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <random>
#include <string>

#include "common_tool.h"
#include "debug_log.h"
#include "rtsp_md5.h"

// ---- Credentials object ---------------------------------------------------------------

static void set_text(char **field, const char *text)
{
    // The old copy goes before the new one is made, so text must not be the pointer the field
    // already holds. A null text leaves the field null, which the rest of the code reads as "not
    // set".
    free(*field);
    *field = text ? strdup(text) : nullptr;
}

rtsp_auth_t *rtsp_auth_new(const char *user, const char *password, int flag)
{
    // Zeroed memory matters here: rtsp_auth_set_user frees the old field values first, and free
    // accepts null.
    rtsp_auth_t *auth = (rtsp_auth_t *)calloc(1, sizeof(rtsp_auth_t));
    if (auth)
        rtsp_auth_set_user(auth, user, password, flag);
    return auth;
}

void rtsp_auth_free(rtsp_auth_t *auth)
{
    if (!auth)
        return;
    rtsp_auth_clear(auth);
    free(auth);
}

// Replaces realm and nonce only; opaque, algorithm and qop_auth keep their values from the
// previous challenge. Use rtsp_auth_reset_challenge when those must go too.
void rtsp_auth_set_challenge(rtsp_auth_t *auth, const char *realm, const char *nonce)
{
    if (!auth)
        return;
    // Compared before set_text frees the stored nonce. The count nc belongs to one nonce, so it
    // survives a repeated nonce and restarts for a new or null one.
    bool same_nonce = nonce && auth->nonce && strcmp(nonce, auth->nonce) == 0;
    set_text(&auth->realm, realm);
    set_text(&auth->nonce, nonce);
    if (!same_nonce)
        auth->nc = 0;
}

// flag becomes hashed: nonzero means password is already the MD5 of user:realm:password, and
// digest_response then uses it without hashing it again.
void rtsp_auth_set_user(rtsp_auth_t *auth, const char *user, const char *password, int flag)
{
    if (!auth)
        return;
    set_text(&auth->user, user);
    set_text(&auth->password, password);
    auth->hashed = flag;
}

void rtsp_auth_set(rtsp_auth_t *auth, const char *realm, const char *nonce, const char *user, const char *password,
                   int flag)
{
    rtsp_auth_set_challenge(auth, realm, nonce);
    rtsp_auth_set_user(auth, user, password, flag);
}

// Leaves user and password alone, so a session can forget a challenge and answer the next one with
// the same credentials.
void rtsp_auth_clear_challenge(rtsp_auth_t *auth)
{
    if (!auth)
        return;
    set_text(&auth->realm, nullptr);
    set_text(&auth->nonce, nullptr);
    set_text(&auth->opaque, nullptr);
    set_text(&auth->algorithm, nullptr);
    auth->qop_auth = 0;
    auth->stale = 0;
    auth->nc = 0;
}

void rtsp_auth_clear_user(rtsp_auth_t *auth)
{
    if (!auth)
        return;
    set_text(&auth->user, nullptr);
    set_text(&auth->password, nullptr);
    auth->hashed = 0;
}

void rtsp_auth_clear(rtsp_auth_t *auth)
{
    rtsp_auth_clear_challenge(auth);
    rtsp_auth_clear_user(auth);
}

void rtsp_auth_reset_challenge(rtsp_auth_t *auth, const char *realm, const char *nonce)
{
    rtsp_auth_clear_challenge(auth);
    rtsp_auth_set_challenge(auth, realm, nonce);
}

void rtsp_auth_reset_user(rtsp_auth_t *auth, const char *user, const char *password, int flag)
{
    rtsp_auth_clear_user(auth);
    rtsp_auth_set_user(auth, user, password, flag);
}

// The getters lend out the object's own strings: the pointer is good only until that field is next
// set or cleared, or the object is freed.
const char *rtsp_auth_get_user(const rtsp_auth_t *auth) { return auth ? auth->user : nullptr; }
const char *rtsp_auth_get_password(const rtsp_auth_t *auth) { return auth ? auth->password : nullptr; }
const char *rtsp_auth_get_realm(const rtsp_auth_t *auth) { return auth ? auth->realm : nullptr; }
const char *rtsp_auth_get_nonce(const rtsp_auth_t *auth) { return auth ? auth->nonce : nullptr; }

// ---- Digest computation ----------------------------------------------------------------------

static std::string md5_of(const std::string &text)
{
    char hex[MD5_HEX_SIZE];
    md5_hex(text.data(), text.size(), hex);
    return hex;
}

static bool is_md5_sess(const char *algorithm) { return algorithm && strcasecmp(algorithm, "MD5-sess") == 0; }

// Response of RFC 2617 section 3.2.2.1; qop "auth" when qop is set, else the form
// without quality of protection.
static std::string digest_response(const rtsp_auth_t *auth, const char *method, const char *uri, const char *nc,
                                   const char *cnonce, const char *qop)
{
    std::string ha1;
    // A prehashed password stands in for HA1 and is cut at 32 characters. It already includes the
    // realm, so it fits only the realm it was made for.
    if (auth->hashed)
        ha1.assign(auth->password, strnlen(auth->password, 32));
    else
        ha1 = md5_of(std::string(auth->user) + ":" + auth->realm + ":" + auth->password);
    // MD5-sess mixes the nonce and client nonce into HA1. Without a cnonce, as in a call from
    // rtsp_auth_digest_response, the plain HA1 stays.
    if (is_md5_sess(auth->algorithm) && cnonce)
        ha1 = md5_of(ha1 + ":" + auth->nonce + ":" + cnonce);
    std::string ha2 = md5_of(std::string(method) + ":" + uri);
    // nc and cnonce are read only on this path, so callers may pass null for them when qop is
    // null.
    if (qop)
        return md5_of(ha1 + ":" + auth->nonce + ":" + nc + ":" + cnonce + ":" + qop + ":" + ha2);
    return md5_of(ha1 + ":" + auth->nonce + ":" + ha2);
}

char *rtsp_auth_digest_response(const rtsp_auth_t *auth, const char *method, const char *uri, char *out,
                                size_t out_size)
{
    // The response is 32 hex characters and a terminator, 33 bytes, all copied below.
    if (!out || out_size <= 32)
        return nullptr;
    if (!auth || !auth->user || !auth->password || !auth->realm || !auth->nonce || !method || !uri)
        return nullptr;
    std::string r = digest_response(auth, method, uri, nullptr, nullptr, nullptr);
    memcpy(out, r.c_str(), r.size() + 1);
    return out;
}

// ---- Challenge reading ------------------------------------------------------------------------

namespace {

struct challenge {
    std::string scheme;
    bool has_realm = false, has_nonce = false, has_opaque = false, has_algorithm = false, has_qop = false;
    std::string realm, nonce, opaque, algorithm, qop;
    bool stale = false;
};

// CR and LF count as blanks, so a header value folded over several lines parses like one on a
// single line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads "scheme name=value, name="quoted value", ..." with parameters in any order.
bool parse_challenge(const char *text, challenge &c)
{
    const char *p = text;
    while (is_blank(*p))
        p++;
    const char *s = p;
    while (*p && !is_blank(*p) && *p != ',')
        p++;
    c.scheme.assign(s, (size_t)(p - s));
    if (c.scheme.empty())
        return false;
    for (;;) {
        while (is_blank(*p) || *p == ',')
            p++;
        if (!*p)
            break;
        const char *n = p;
        while (*p && *p != '=' && !is_blank(*p) && *p != ',')
            p++;
        std::string name(n, (size_t)(p - n));
        while (is_blank(*p))
            p++;
        // For Digest realm="a", nonce="b", Basic realm="c" the word Basic is followed by r instead
        // of an equals sign, so reading stops with the Digest parameters complete.
        if (*p != '=') {
            // A word that is no parameter: the next challenge starts here.
            break;
        }
        p++;
        while (is_blank(*p))
            p++;
        std::string value;
        if (*p == '"') {
            p++;
            while (*p && *p != '"') {
                // A backslash is dropped and the character after it taken literally, so an escaped
                // quote does not end the value. The test of p[1] keeps the scan from stepping over
                // the terminator.
                if (*p == '\\' && p[1])
                    p++;
                value += *p++;
            }
            if (*p != '"')
                return false;  // unterminated quoted text
            p++;
        } else {
            const char *v = p;
            while (*p && *p != ',' && !is_blank(*p))
                p++;
            value.assign(v, (size_t)(p - v));
        }
        if (strcasecmp(name.c_str(), "realm") == 0) {
            c.realm = value;
            c.has_realm = true;
        } else if (strcasecmp(name.c_str(), "nonce") == 0) {
            c.nonce = value;
            c.has_nonce = true;
        } else if (strcasecmp(name.c_str(), "opaque") == 0) {
            c.opaque = value;
            c.has_opaque = true;
        } else if (strcasecmp(name.c_str(), "algorithm") == 0) {
            c.algorithm = value;
            c.has_algorithm = true;
        } else if (strcasecmp(name.c_str(), "qop") == 0) {
            c.qop = value;
            c.has_qop = true;
        } else if (strcasecmp(name.c_str(), "stale") == 0) {
            c.stale = strcasecmp(value.c_str(), "true") == 0;
        }
    }
    return true;
}

// Compares whole list entries, not substrings: in "auth-int,auth" the first entry has 8 characters
// and is passed over, the second has 4 and matches. An empty list gives false.
bool qop_offers_auth(const std::string &qop)
{
    size_t i = 0;
    while (i < qop.size()) {
        while (i < qop.size() && (qop[i] == ',' || is_blank(qop[i])))
            i++;
        size_t j = i;
        while (j < qop.size() && qop[j] != ',' && !is_blank(qop[j]))
            j++;
        if (j - i == 4 && strncasecmp(qop.c_str() + i, "auth", 4) == 0)
            return true;
        i = j;
    }
    return false;
}

// The order is a ranking: rtsp_auth_parse_challenge keeps the challenge with the highest value.
enum { UNUSABLE = 0, BASIC = 1, DIGEST = 2 };

int classify(const challenge &c)
{
    if (strcasecmp(c.scheme.c_str(), "Digest") == 0) {
        if (!c.has_realm || !c.has_nonce)
            return UNUSABLE;
        if (c.has_algorithm && strcasecmp(c.algorithm.c_str(), "MD5") != 0 && !is_md5_sess(c.algorithm.c_str()))
            return UNUSABLE;  // only MD5 digests can be answered
        if (c.has_qop && !qop_offers_auth(c.qop))
            return UNUSABLE;  // integrity protection of bodies is not offered
        return DIGEST;
    }
    if (strcasecmp(c.scheme.c_str(), "Basic") == 0)
        return c.has_realm ? BASIC : UNUSABLE;
    return UNUSABLE;
}

// Stores a challenge that classify has accepted. Everything from the previous challenge is cleared
// first, so an opaque or algorithm the new one lacks does not linger.
void apply(rtsp_auth_t *auth, const challenge &c, int kind)
{
    if (kind == DIGEST) {
        // Nonce and count are saved before the reset below, which wipes both. If the camera
        // repeats its nonce after three answered requests, nc is put back to 3 and the next answer
        // carries 00000004.
        bool same_nonce = auth->nonce && c.nonce == auth->nonce;
        uint32_t nc = auth->nc;
        rtsp_auth_reset_challenge(auth, c.realm.c_str(), c.nonce.c_str());
        if (same_nonce)
            auth->nc = nc;
        if (c.has_opaque)
            set_text(&auth->opaque, c.opaque.c_str());
        if (c.has_algorithm)
            set_text(&auth->algorithm, c.algorithm.c_str());
        auth->qop_auth = c.has_qop ? 1 : 0;
        auth->stale = c.stale ? 1 : 0;
    } else {
        // The null nonce is what later makes rtsp_auth_value_cnonce take its Basic branch.
        rtsp_auth_reset_challenge(auth, c.realm.c_str(), nullptr);
    }
}

}  // namespace

int rtsp_auth_parse_challenge_text(rtsp_auth_t *auth, const char *text)
{
    if (!auth || !text)
        return -1;
    challenge c;
    if (!parse_challenge(text, c))
        return -1;
    int kind = classify(c);
    if (kind == UNUSABLE)
        return -1;
    apply(auth, c, kind);
    return 0;
}

int rtsp_auth_parse_challenge(rtsp_auth_t *auth, const rtsp_msg_t *reply)
{
    if (!auth || !reply)
        return -1;
    const char *first = nullptr;
    // Separates a reply with no such header, which fails quietly, from one whose challenges are
    // all unusable, which is logged below. This first value is kept for that log line.
    if (rtsp_msg_get_header(reply, RTSP_HDR_WWW_AUTHENTICATE, 0, &first) != RTSP_MSG_OK)
        return -1;
    // Digest keeps the password off the wire, so it wins whenever one can be answered.
    challenge best;
    int best_kind = UNUSABLE;
    const char *value = nullptr;
    for (int i = 0; rtsp_msg_get_header(reply, RTSP_HDR_WWW_AUTHENTICATE, i, &value) == RTSP_MSG_OK; i++) {
        challenge c;
        if (!parse_challenge(value, c))
            continue;
        int kind = classify(c);
        // Strictly greater, so among challenges of equal rank the first one in the reply wins.
        if (kind > best_kind) {
            best = c;
            best_kind = kind;
        }
    }
    if (best_kind == UNUSABLE) {
        VS_LOG_ERR("bad WWW-Authenticate header:%s", first);
        return -1;
    }
    apply(auth, best, best_kind);
    // The challenge is stored even when this returns -1 for missing credentials, so setting the
    // user afterwards is enough to answer it.
    return auth->user && auth->password ? 0 : -1;
}

// ---- Authorization value -----------------------------------------------------------------------

static void make_cnonce(char out[17])
{
    static const char hex[] = "0123456789abcdef";
    std::random_device rd;
    for (int i = 0; i < 16; i += 4) {
        unsigned v = rd();
        for (int k = 0; k < 4; k++)
            out[i + k] = hex[(v >> (4 * k)) & 15];
    }
    out[16] = 0;
}

// Builds the header value from the stored challenge: a nonce selects Digest, none selects Basic,
// which ignores method and uri. With qop every call uses up one count, so make one call for each
// request sent.
char *rtsp_auth_value_cnonce(rtsp_auth_t *auth, const char *method, const char *uri, const char *cnonce)
{
    if (!auth || !auth->realm || !auth->user || !auth->password)
        return nullptr;
    std::string value;
    if (auth->nonce) {
        if (!method || !uri)
            return nullptr;
        char fresh[17];
        if (!cnonce) {
            make_cnonce(fresh);
            cnonce = fresh;
        }
        bool qop = auth->qop_auth != 0;
        char nc[9] = "";
        // Incremented before printing, so the first answer to a nonce carries 00000001. Eight
        // digits and the terminator fill nc exactly.
        if (qop)
            snprintf(nc, sizeof(nc), "%08x", ++auth->nc);
        bool sess = is_md5_sess(auth->algorithm);
        // The client nonce is passed only when it is also written into the header below, because
        // the server needs it to compute the same response.
        std::string response = digest_response(auth, method, uri, nc, (qop || sess) ? cnonce : nullptr,
                                               qop ? "auth" : nullptr);
        value = std::string("Digest username=\"") + auth->user + "\", realm=\"" + auth->realm + "\", nonce=\"" +
                auth->nonce + "\", uri=\"" + uri + "\", response=\"" + response + "\"";
        if (auth->algorithm)
            value += std::string(", algorithm=") + auth->algorithm;
        if (qop)
            value += std::string(", qop=auth, nc=") + nc + ", cnonce=\"" + cnonce + "\"";
        else if (sess)
            value += std::string(", cnonce=\"") + cnonce + "\"";
        if (auth->opaque)
            value += std::string(", opaque=\"") + auth->opaque + "\"";
    } else {
        std::string plain = std::string(auth->user) + ":" + auth->password;
        char *encoded = nullptr;
        int encoded_len = 0;
        // The encoded text is taken by its returned length and released with base64_free once
        // copied.
        if (!base64_encode((const unsigned char *)plain.data(), (int)plain.size(), &encoded, &encoded_len))
            return nullptr;
        value = std::string("Basic ") + std::string(encoded, (size_t)encoded_len);
        base64_free(encoded);
    }
    return strdup(value.c_str());
}

char *rtsp_auth_value(rtsp_auth_t *auth, const char *method, const char *uri)
{
    return rtsp_auth_value_cnonce(auth, method, uri, nullptr);
}
