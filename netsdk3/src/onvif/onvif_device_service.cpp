// Device service: capabilities and service addresses, device information, host name, and
// the system time with its zone.
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include "log_mask.h"
#include "onvif_address.h"
#include "onvif_call.h"

using namespace onvif;

namespace {

// Compared whole and with case against the namespace of each listed service.
const char kMedia2Namespace[] = "http://www.onvif.org/ver20/media/wsdl";

}  // namespace

// Fills dev->capa with the service addresses the device names. A service missing from the answer
// keeps the address it had before; one whose address is unusable is emptied. Returns 0, -1, or the
// SOAP error code of the failed request.
int onvif_get_capabilities(tOnvifDev *dev)
{
    if (!dev || !dev->capa)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;
    struct soap *s = call.get();

    struct _tds__GetCapabilities req;
    struct _tds__GetCapabilitiesResponse resp;
    int category = dev->capa->category;
    // The range check keeps the cast below within the enum's seven values; any other number sends
    // the request without a category.
    if (category >= 0 && category <= 6) {
        req.__sizeCategory = 1;
        req.Category = value(s, (enum tt__CapabilityCategory)category);
        if (!req.Category)
            return no_memory();
    }
    int rc = call.send(soap_call___tds__GetCapabilities, &req, &resp, false);
    if (rc != SOAP_OK) {
        VS_LOG_ERR("ip:%s, soap error:%d, %s, %s\n", dev->ip, rc, fault_code(s), fault_string(s));
        // Set after any failure, a timeout as much as a refusal, so it does not prove that the
        // device asked for credentials.
        dev->useWsse = 1;
        return rc;
    }
    // An answer without capabilities counts as a failure and leaves dev->capa untouched.
    const struct tt__Capabilities *c = resp.Capabilities;
    if (!c)
        return -1;
    tOnvifCapabilities *capa = dev->capa;
    // An address that cannot be used on the device leaves its service out: the operations
    // of that service then fail as for a device without it.
    auto take = [dev](char *dst, const char *what, const char *xaddr) {
        // Emptied first, so a refused address cannot leave an older one in use.
        dst[0] = '\0';
        return take_address(dev, AddressUse::Service, what, xaddr, dst, ONVIF_ADDR_LEN);
    };
    if (c->Analytics && c->Analytics->XAddr)
        take(capa->analytics, "analytics", c->Analytics->XAddr);
    if (c->Device && c->Device->XAddr)
        take(capa->device, "device", c->Device->XAddr);
    // Becomes 1 only when the device declares WSSubscriptionPolicySupport. Without a usable events
    // address the field keeps its earlier value.
    if (c->Events && c->Events->XAddr && take(capa->events, "events", c->Events->XAddr))
        dev->subscribed = c->Events->WSSubscriptionPolicySupport == xsd__boolean__true_ ? 1 : 0;
    if (c->Imaging && c->Imaging->XAddr)
        take(capa->imaging, "imaging", c->Imaging->XAddr);
    if (c->Media && c->Media->XAddr)
        take(capa->media, "media", c->Media->XAddr);
    if (c->PTZ && c->PTZ->XAddr)
        take(capa->ptz, "PTZ", c->PTZ->XAddr);
    // A device may name its services with a secret in the query.
    VS_LOG_DBG("ana_capa_url: %s\n", log_mask_text(capa->analytics).c_str());
    VS_LOG_DBG("dev_capa_url: %s\n", log_mask_text(capa->device).c_str());
    VS_LOG_DBG("img_capa_url: %s\n", log_mask_text(capa->imaging).c_str());
    VS_LOG_DBG("media_capa_url: %s\n", log_mask_text(capa->media).c_str());
    VS_LOG_DBG("PTZ_capa_url: %s\n", log_mask_text(capa->ptz).c_str());
    VS_LOG_DBG("env_capa_url: %s\n", log_mask_text(capa->events).c_str());
    return 0;
}

// Looks for a media 2 service and stores its address in capa->media2. Run it after
// onvif_get_capabilities, because the address is compared with capa->media. The result is 0 as
// soon as the device lists any service, with or without media 2.
int onvif_get_services(tOnvifDev *dev, int includeCapability)
{
    if (!dev || !dev->capa)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;

    struct _tds__GetServices req;
    struct _tds__GetServicesResponse resp;
    req.IncludeCapability = includeCapability ? xsd__boolean__true_ : xsd__boolean__false_;
    int rc = call.send(soap_call___tds__GetServices, &req, &resp);
    if (rc != SOAP_OK)
        return ask_digest(dev, rc, ONVIF_RC_REFUSED_QUERY);
    for (int i = 0; i < resp.__sizeService; ++i) {
        const struct tds__Service &svc = resp.Service[i];
        if (!svc.Namespace || !svc.XAddr || strcmp(svc.Namespace, kMedia2Namespace) != 0)
            continue;
        // Built in a local buffer so that capa->media2 changes only after the comparison. The copy
        // below moves the whole buffer, so capa->media2 must hold at least ONVIF_ADDR_LEN bytes.
        char media2[ONVIF_ADDR_LEN] = "";
        bool usable = take_address(dev, AddressUse::Service, "media2", svc.XAddr, media2, sizeof(media2));
        if (usable && strcmp(media2, dev->capa->media) == 0)
            continue;  // same address as media 1.0: the media operations serve
        memcpy(dev->capa->media2, media2, sizeof(media2));  // empty when unusable: no media2
        break;
    }
    return resp.__sizeService > 0 ? 0 : ONVIF_RC_NO_SERVICES;
}

// Stores the firmware version in devInfo and derives the vendor type from the model and
// manufacturer texts.
int onvif_get_device_information(tOnvifDev *dev)
{
    if (!dev)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;

    struct _tds__GetDeviceInformation req;
    struct _tds__GetDeviceInformationResponse resp;
    int rc = call.send(soap_call___tds__GetDeviceInformation, &req, &resp);
    if (rc != SOAP_OK) {
        // Nothing is resent here: the caller has to repeat the request, which then finds useWsse
        // set. A refusal comes back as ONVIF_RC_REFUSED, so it can be told from other failures,
        // whose codes pass through unchanged.
        dev->useWsse = 1;
        VS_LOG_ERR("Verify error! Send again!\n");
        return refused(rc) ? ONVIF_RC_REFUSED : rc;
    }
    if (resp.Model && strstr(resp.Model, "MSF50"))
        dev->vendorType = ONVIF_VENDOR_MSF50;
    // Tested after the model, so a device matching both ends up as ONVIF_VENDOR_IP_CAMERA. With no
    // match vendorType stays as it was.
    if (resp.Manufacturer && strstr(resp.Manufacturer, "IP CAMERA"))
        dev->vendorType = ONVIF_VENDOR_IP_CAMERA;
    copy_text(dev->devInfo, sizeof(dev->devInfo), resp.FirmwareVersion);
    return 0;
}

// The name is not stored. It serves only to recognise one kind of camera by an exact match, and
// any other name leaves vendorType as earlier calls set it.
int onvif_get_hostname(tOnvifDev *dev)
{
    if (!dev)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;

    struct _tds__GetHostname req;
    struct _tds__GetHostnameResponse resp;
    int rc = call.send(soap_call___tds__GetHostname, &req, &resp);
    if (rc != SOAP_OK) {
        VS_LOG_ERR("Verify error! Send again!\n");
        return ask_digest(dev, rc, ONVIF_RC_REFUSED_QUERY);
    }
    if (resp.HostnameInformation && resp.HostnameInformation->Name &&
        strcmp(resp.HostnameInformation->Name, "HT_HD_IPNC") == 0)
        dev->vendorType = ONVIF_VENDOR_IP_CAMERA;
    return 0;
}

namespace {

// Zone names with their POSIX offsets (hours west of UTC), searched from the top.
const char *const kZones[][2] = {
    {"GMT", "12"},    {"SST", "11"},    {"HAST", "10"},   {"AKST", "9"},    {"PST", "8"},
    {"MST", "7"},     {"CST", "6"},     {"EST", "5"},     {"VET", "4:30"},  {"AST", "4"},
    {"NST", "3:30"},  {"BRT", "3"},     {"GST", "2"},     {"CVT", "1"},     {"GMT", "0"},
    {"CET", "-1"},    {"EET", "-2"},    {"AST", "-3"},    {"IRT", "-3:30"}, {"GMT", "-4"},
    {"AFT", "-4:30"}, {"PKT", "-5"},    {"IST", "-5:30"}, {"NPT", "-5:45"}, {"BDT", "-6"},
    {"MMT", "-6:30"}, {"ICT", "-7"},    {"CST", "-8"},    {"JST", "-9"},    {"CST", "-9:30"},
    {"EST", "-10"},   {"SBT", "-11"},   {"NZST", "-12"},
};

}  // namespace

// Writes the zone as name plus offset into buf and returns buf, or null when the table has no such
// offset or buf is too small. For 480 minutes east, west is -480, hours -8 and minutes 0; the
// offset "-8" finds CST and gives "CST-8".
const char *onvif_posix_zone_name(int eastOffsetMinutes, char *buf, int bufLen)
{
    // POSIX counts hours west of UTC: the sign flips.
    int west = -eastOffsetMinutes;
    // Division truncates toward zero, so both parts carry the sign and abs drops it from the
    // minutes. 345 minutes east gives hours -5 and remainder -45, hence "-5:45" and "NPT-5:45".
    int hours = west / 60;
    int minutes = abs(west % 60);
    char offset[16];
    // With less than an hour east, hours is 0 and would lose the minus sign, so the middle case
    // writes it out: 30 minutes east becomes "-0:30", not "0:30".
    if (minutes == 0)
        snprintf(offset, sizeof(offset), "%d", hours);
    else if (hours == 0 && west < 0)
        snprintf(offset, sizeof(offset), "-0:%d", minutes);
    else
        snprintf(offset, sizeof(offset), "%d:%d", hours, minutes);
    for (const auto &zone : kZones) {
        if (strcasecmp(zone[1], offset) == 0) {
            // snprintf returns the length it needed, so a value of bufLen or more means the text
            // was cut; buf then holds a partial zone that must not be used.
            if (snprintf(buf, (size_t)bufLen, "%s%s", zone[0], zone[1]) >= bufLen)
                return NULL;
            return buf;
        }
    }
    return NULL;
}

// Sets the device's clock to the given UTC time and its zone to that of this machine. The profile
// at index is only a precondition (it must have a video source token); nothing of it enters the
// request. The fields of utc go out as given, so their ranges are the caller's duty.
int onvif_set_system_date_time(tOnvifDev *dev, int index, const tOnvifDateTime *utc)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !utc || !load_profile(dev, index, &p) || !p.vscSourceToken[0] ||
        !dev->capa->device[0])
        return invalid(dev);

    // Offset of local time east of UTC, taken whole so a date change between the local
    // and the UTC reading cannot skew it.
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds and already includes daylight saving in force, which is why the
    // request can set DaylightSavings to false. An offset of 7200 gives 120 minutes and the zone
    // "EET-2".
    int east = (int)(local.tm_gmtoff / 60);
    VS_LOG_DBG("offhour:%d, offmin:%d\n", east / 60, abs(east % 60));
    char tz[256];
    // Done before the call is opened, so an offset without a zone name costs no request.
    if (!onvif_posix_zone_name(east, tz, sizeof(tz))) {
        VS_LOG_ERR("Can't find World TimeZone!\n");
        return -1;
    }

    Call call(dev, nullptr, Budget{1000, 2000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _tds__SetSystemDateAndTime req;
    struct _tds__SetSystemDateAndTimeResponse resp;
    req.DateTimeType = tt__SetDateTimeType__Manual;
    req.DaylightSavings = xsd__boolean__false_;
    req.TimeZone = soap_new_tt__TimeZone(s, -1);
    req.UTCDateTime = soap_new_tt__DateTime(s, -1);
    // Date and Time are reached only once UTCDateTime is known to exist. All of it is allocated in
    // the context s, so the early return has nothing to free itself.
    if (!req.TimeZone || !req.UTCDateTime || !(req.TimeZone->TZ = dup(s, tz)) ||
        !(req.UTCDateTime->Date = soap_new_tt__Date(s, -1)) ||
        !(req.UTCDateTime->Time = soap_new_tt__Time(s, -1)))
        return no_memory();
    req.UTCDateTime->Date->Year = utc->year;
    req.UTCDateTime->Date->Month = utc->month;
    req.UTCDateTime->Date->Day = utc->day;
    req.UTCDateTime->Time->Hour = utc->hour;
    req.UTCDateTime->Time->Minute = utc->minute;
    req.UTCDateTime->Time->Second = utc->second;
    VS_LOG_DBG("time: %d-%d-%d %d:%d:%d\n", utc->year, utc->month, utc->day, utc->hour, utc->minute,
         utc->second);
    int rc = call.send(soap_call___tds__SetSystemDateAndTime, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    VS_LOG_DBG("Set system time OK!\n");
    return 0;
}
