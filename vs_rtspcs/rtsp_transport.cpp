// Reading the source parameters of a SETUP reply's Transport header.
#include "rtsp_transport.h"

#include <ctype.h>
#include <string.h>
#include <strings.h>

#include <string>

namespace {

constexpr int kPortMax = 65535;
// Eight hexadecimal digits fill the 32 bits of ssrc exactly; a ninth would push the first one out.
constexpr size_t kSsrcDigitsMax = 8;

// Blank text comes back empty: begin reaches end, so the second loop has nothing to do. The casts
// matter because isspace is undefined for negative char values.
std::string trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isspace(static_cast<unsigned char>(text[begin])))
        begin++;
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1])))
        end--;
    return text.substr(begin, end - begin);
}

// A decimal port of 1 to 65535 making up all of text; 0 otherwise.
int read_port(const std::string& text)
{
    // Five digits at most keep the sum at 99999 or below, so it cannot overflow before the range
    // check. Leading zeros count as digits: "000080" reads as 0.
    if (text.empty() || text.size() > 5)
        return 0;
    int port = 0;
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c)))
            return 0;
        port = port * 10 + (c - '0');
    }
    return port <= kPortMax ? port : 0;
}

// "n" or "n-m".
void read_server_port(const std::string& value, rtsp_transport_source_t* out)
{
    const size_t dash = value.find('-');
    const int rtp = read_port(trimmed(value.substr(0, dash)));
    // A lone "5000" gives 5000 and 5001; a lone 65535 has no port above it, so rtcp becomes 0 and
    // the pair is dropped.
    const int rtcp = dash == std::string::npos ? (rtp > 0 && rtp < kPortMax ? rtp + 1 : 0)
                                               : read_port(trimmed(value.substr(dash + 1)));
    if (rtp == 0 || rtcp == 0)
        return;
    out->server_rtp_port = rtp;
    out->server_rtcp_port = rtcp;
}

// Eight hexadecimal digits at most (RFC 2326 writes all eight).
void read_ssrc(const std::string& value, rtsp_transport_source_t* out)
{
    if (value.empty() || value.size() > kSsrcDigitsMax)
        return;
    uint32_t ssrc = 0;
    for (char c : value) {
        if (!isxdigit(static_cast<unsigned char>(c)))
            return;
        // Each digit moves the earlier ones up four bits: "1A" goes from 0x1 to 0x1A.
        ssrc = (ssrc << 4) | static_cast<uint32_t>(isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                           : tolower(c) - 'a' + 10);
    }
    out->ssrc = ssrc;
    // Set separately because 0 is itself a readable SSRC.
    out->has_ssrc = 1;
}

// Pieces without "=", such as "unicast", are skipped. When a name is repeated, the last
// well-formed value stays.
void read_parameter(const std::string& parameter, rtsp_transport_source_t* out)
{
    const size_t equals = parameter.find('=');
    if (equals == std::string::npos)
        return;
    const std::string name = trimmed(parameter.substr(0, equals));
    const std::string value = trimmed(parameter.substr(equals + 1));
    if (strcasecmp(name.c_str(), "server_port") == 0)
        read_server_port(value, out);
    else if (strcasecmp(name.c_str(), "ssrc") == 0)
        read_ssrc(value, out);
}

}  // namespace

extern "C" void rtsp_transport_read_source(const char* value, rtsp_transport_source_t* out)
{
    if (!out)
        return;
    memset(out, 0, sizeof *out);
    if (!value)
        return;
    // Parameters end at ';', the transport at ','; neither counts inside quotes
    // (mode="PLAY,RECORD").
    std::string parameter;
    bool quoted = false;
    for (const char* p = value;; ++p) {
        const char c = *p;
        if (c == '"')
            quoted = !quoted;
        // The terminating zero ends the walk even inside an unclosed quote, and the last parameter
        // is read without needing a ';' after it.
        if (c == '\0' || (!quoted && (c == ';' || c == ','))) {
            read_parameter(parameter, out);
            parameter.clear();
            if (c != ';')
                return;
            continue;
        }
        parameter += c;
    }
}
