// Reading requests as the fake device recorded them: element texts, attribute values, the
// body and its first element, the HTTP request line's path and the SOAP action.
#pragma once

#include <string>

namespace vs::test {

// Text of the first element named tag ("<tag>" or "<tag attr...>"); "<none>" if absent.
inline std::string field(const std::string &raw, const std::string &tag)
{
    for (size_t pos = raw.find("<" + tag); pos != std::string::npos; pos = raw.find("<" + tag, pos + 1)) {
        size_t after = pos + 1 + tag.size();
        if (after >= raw.size() || (raw[after] != '>' && raw[after] != ' '))
            continue;
        size_t open = raw.find('>', after);
        if (open == std::string::npos || raw[open - 1] == '/')
            continue;
        size_t close = raw.find("</" + tag + ">", open);
        if (close == std::string::npos)
            continue;
        return raw.substr(open + 1, close - open - 1);
    }
    return "<none>";
}

// Value of the first attribute called name.
inline std::string attr(const std::string &raw, const std::string &name)
{
    size_t pos = raw.find(" " + name + "=\"");
    if (pos == std::string::npos)
        return "<none>";
    pos += name.size() + 3;
    return raw.substr(pos, raw.find('"', pos) - pos);
}

inline std::string body(const std::string &raw)
{
    size_t b = raw.find("<SOAP-ENV:Body>");
    return b == std::string::npos ? std::string() : raw.substr(b);
}

// Name of the first element inside the body.
inline std::string first_element(const std::string &b)
{
    size_t lt = b.find('<', std::string("<SOAP-ENV:Body>").size());
    if (lt == std::string::npos)
        return "";
    size_t end = b.find_first_of(" >/", lt);
    return b.substr(lt + 1, end - lt - 1);
}

// The path of the HTTP request line ("POST /onvif/ptz_service HTTP/1.1").
inline std::string request_path(const std::string &raw)
{
    size_t sp = raw.find(' ');
    return sp == std::string::npos ? "" : raw.substr(sp + 1, raw.find(' ', sp + 1) - sp - 1);
}

// The SOAP 1.2 action, a parameter of the media type.
inline std::string action(const std::string &raw)
{
    std::string key = "action=\"";
    size_t pos = raw.find(key);
    if (pos == std::string::npos)
        return "<none>";
    pos += key.size();
    return raw.substr(pos, raw.find('"', pos) - pos);
}

}  // namespace vs::test
