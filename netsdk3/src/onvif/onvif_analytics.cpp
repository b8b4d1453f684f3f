// Analytics service: the cell-motion module and rule, and the people-detection rule.
#include "onvif_analytics.h"

#include <errno.h>
#include <limits.h>
#include <mxml.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "onvif_call.h"
#include "onvif_cell_mask.h"
#include "onvif_xml.h"

using namespace onvif;

namespace {

const char kMotionEngine[] = "tt:CellMotionEngine";
const char kMotionDetector[] = "tt:CellMotionDetector";
const char kNoCells[] = "zwA=";  // the mask of a grid without an active cell
// Sent as is with each module change. Its 22 by 18 grid has to agree with the grid that
// onvif_analytics_modify_modules checks for and with the one written in people_rule_xml.
const char kLayout[] =
    "<tt:CellLayout Columns=\"22\" Rows=\"18\"><tt:Transformation><tt:Translate x=\"-1.000000\" "
    "y=\"-1.000000\"/><tt:Scale x=\"0.001563\" y=\"0.002778\"/></tt:Transformation></tt:CellLayout>";
constexpr int kRuleXmlMax = 1024;

// An analytics request of profile 0's analytics configuration.
struct AnalyticsCall {
    // Filled by open and read afterwards for the configuration token that each request carries.
    tOnvifProfile p;
    std::unique_ptr<Call> call;
    struct soap *s = nullptr;
    // Must return 0 before s or call is used. The checks run left to right, so the token is looked
    // at only after load_profile has filled p. The soap context belongs to call, so s and what is
    // allocated from it are good only as long as this object lives.
    int open(tOnvifDev *dev, Budget b)
    {
        if (!dev || !dev->capa || profile_count(dev) == 0 || !load_profile(dev, 0, &p) || !p.vacToken[0] ||
            !dev->capa->analytics[0])
            return invalid(dev);
        call.reset(new Call(dev, dev->capa->analytics, b));
        if (!*call)
            return -1;
        s = call->get();
        return 0;
    }
};

// A config without a type matches nothing; case is ignored in the comparison.
bool of_type(const struct tt__Config &c, const char *type) { return c.Type && strcasecmp(c.Type, type) == 0; }

// A decimal int text; false for anything else.
bool parse_int(const char *text, int *out)
{
    // On false, out keeps its old value. "60" gives 60, while an empty text, "60%" and a number
    // beyond int are refused. errno is cleared first because strtol sets it on overflow but does
    // not reset it on success.
    if (!text || !*text)
        return false;
    char *end = NULL;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || *end || v < INT_MIN || v > INT_MAX)
        return false;
    *out = (int)v;
    return true;
}

// Calls f for each item of that exact name, in list order, so when a name occurs twice a callback
// that stores the value ends up with the last one. Items without a name or value are skipped.
template <class F>
void each_simple_item(const struct tt__Config &c, const char *name, F f)
{
    for (int i = 0; c.Parameters && c.Parameters->SimpleItem && i < c.Parameters->__sizeSimpleItem; ++i) {
        const auto &item = c.Parameters->SimpleItem[i];
        if (item.Name && item.Value && strcmp(item.Name, name) == 0)
            f(item.Value);
    }
}

// Columns and rows of a module's "Layout" element item; false when it has none that says.
bool layout_of(const struct tt__Config &c, int *columns, int *rows)
{
    // Looks on past a layout whose numbers can't be read. Columns may already be written when the
    // result is false, so callers may use the two values only on true.
    for (int i = 0; c.Parameters && c.Parameters->ElementItem && i < c.Parameters->__sizeElementItem; ++i) {
        const auto &item = c.Parameters->ElementItem[i];
        if (!item.Name || strcmp(item.Name, "Layout") != 0 || !item.__any)
            continue;
        XmlFragment xml(item.__any);
        mxml_node_t *cell = xml.find(nullptr, "Columns");
        if (cell && parse_int(mxmlElementGetAttr(cell, "Columns"), columns) &&
            parse_int(mxmlElementGetAttr(cell, "Rows"), rows))
            return true;
    }
    return false;
}

// Builds a config with room for the given number of items, whose contents the caller still has to
// fill in. NULL means that an allocation failed; nothing is freed here, since the pieces belong to
// the soap context. A count of zero leaves that list unallocated.
struct tt__Config *new_config(struct soap *s, const char *name, const char *type, int simple, int elements)
{
    struct tt__Config *c = soap_new_tt__Config(s, -1);
    if (!c || !(c->Name = dup(s, name)) || !(c->Type = dup(s, type)) ||
        !(c->Parameters = soap_new_tt__ItemList(s, -1)) ||
        (simple && !(c->Parameters->SimpleItem = soap_new__tt__ItemList_SimpleItem(s, simple))) ||
        (elements && !(c->Parameters->ElementItem = soap_new__tt__ItemList_ElementItem(s, elements))))
        return NULL;
    // The sizes are set only once the arrays exist, and the serializer goes by them, so each
    // counted item must be filled before sending.
    c->Parameters->__sizeSimpleItem = simple;
    c->Parameters->__sizeElementItem = elements;
    return c;
}

bool set_item(struct soap *s, struct _tt__ItemList_SimpleItem &item, const char *name, const char *value)
{
    // False when either copy fails, which leaves the item half filled and the config unfit to
    // send.
    return (item.Name = dup(s, name)) && (item.Value = dup(s, value));
}

int get_modules(const AnalyticsCall &c, struct _tan__GetAnalyticsModulesResponse *resp)
{
    struct _tan__GetAnalyticsModules req;
    // The token is copied into the soap context because the request field is a plain pointer to
    // modifiable text.
    if (!(req.ConfigurationToken = dup(c.s, c.p.vacToken)))
        return no_memory();
    return c.call->send(soap_call___tan__GetAnalyticsModules, &req, resp);
}

int get_rules(const AnalyticsCall &c, struct _tan__GetRulesResponse *resp)
{
    struct _tan__GetRules req;
    if (!(req.ConfigurationToken = dup(c.s, c.p.vacToken)))
        return no_memory();
    return c.call->send(soap_call___tan__GetRules, &req, resp);
}

// The people-detection rule's settings as one XML element; false when it does not fit.
bool people_rule_xml(const char *mask, char out[kRuleXmlMax])
{
    // Building a tree instead of formatting text leaves the escaping of attribute values to mxml.
    mxml_node_t *config = mxmlNewElement(MXML_NO_PARENT, "PeopleDetectorConfig");
    mxmlElementSetAttr(config, "Sensitivity", "5");
    mxmlElementSetAttr(config, "xmlns", "http://www.onvif.org/ver20/analytics");
    mxml_node_t *area = mxmlNewElement(config, "DetectArea");
    mxmlElementSetAttr(area, "xmlns", "http://www.onvif.org/ver10/schema");
    mxml_node_t *layout = mxmlNewElement(area, "CellLayout");
    mxmlElementSetAttr(layout, "Columns", "22");
    mxmlElementSetAttr(layout, "Rows", "18");
    mxml_node_t *cells = mxmlNewElement(area, "SimpleItem");
    mxmlElementSetAttr(cells, "Name", "ActiveCells");
    mxmlElementSetAttr(cells, "Value", mask);
    // Turns off line wrapping, so no line breaks are put in to keep lines short.
    mxmlSetWrapMargin(0);
    // mxmlSaveString returns the length the whole text needs, even if the buffer is smaller, so a
    // result of kRuleXmlMax or more means it was cut off.
    int n = mxmlSaveString(config, out, kRuleXmlMax, MXML_NO_CALLBACK);
    mxmlDelete(config);
    return n > 0 && n < kRuleXmlMax;
}

}  // namespace

int onvif_analytics_get_modules(tOnvifDev *dev, tMotionCfg *motion)
{
    AnalyticsCall c;
    // A null motion skips open and is reported through invalid; a failure in open is always
    // returned as -1.
    if (!motion || c.open(dev, Budget{1000, 6000}) != 0)
        return motion ? -1 : invalid(dev);
    struct _tan__GetAnalyticsModulesResponse resp;
    int rc = get_modules(c, &resp);
    if (rc != SOAP_OK)
        return rc;
    for (int i = 0; resp.AnalyticsModule && i < resp.__sizeAnalyticsModule; ++i) {
        if (!of_type(resp.AnalyticsModule[i], kMotionEngine))
            continue;
        // A sensitivity of "60" gives thresh 60 and, when slowDevice is 0, enable 1; "0" gives 0
        // and 0. When slowDevice is 1, enable comes from onvif_analytics_get_rules instead, so the
        // two reads don't overwrite each other's answer. An unreadable value leaves motion as it
        // was.
        each_simple_item(resp.AnalyticsModule[i], "Sensitivity", [&](const char *v) {
            int thresh;
            if (!parse_int(v, &thresh))
                return;
            motion->thresh = thresh;
            if (dev->slowDevice == 0)
                motion->enable = thresh > 0 ? 1 : 0;
        });
    }
    return 0;
}

int onvif_analytics_modify_modules(tOnvifDev *dev, const tMotionCfg *motion)
{
    AnalyticsCall c;
    if (!motion || c.open(dev, Budget{1000, 10000}) != 0)
        return motion ? -1 : invalid(dev);
    struct _tan__GetAnalyticsModulesResponse cur;
    // Whatever the reason the read failed, the caller gets the module code, while the result of
    // the final send is passed on unchanged.
    if (get_modules(c, &cur) != SOAP_OK)
        return ONVIF_RC_MODULE_UNUSABLE;
    // Used only when the device lists no motion module or the one found has no name; otherwise the
    // change must carry the existing name to reach that module.
    char name[64] = "MyCellMotionModule";
    for (int i = 0; cur.AnalyticsModule && i < cur.__sizeAnalyticsModule; ++i) {
        if (!of_type(cur.AnalyticsModule[i], kMotionEngine))
            continue;
        if (cur.AnalyticsModule[i].Name)
            copy_text(name, sizeof(name), cur.AnalyticsModule[i].Name);
        // Set only when layout_of returns true, which the condition tests first. A module without
        // a readable layout is let through.
        int columns, rows;
        if (layout_of(cur.AnalyticsModule[i], &columns, &rows) && (columns != VXP_GRID_COLS || rows != VXP_GRID_ROWS)) {
            VS_LOG_ERR("Layout is not 22x18 maco\n");
            return ONVIF_RC_MODULE_UNUSABLE;
        }
        // Only the first motion module is looked at and changed.
        break;
    }
    char sensitivity[16];
    // Motion is switched off by sending sensitivity 0, which onvif_analytics_get_modules reads
    // back as disabled when slowDevice is 0. With thresh 60, the text is "60" when enabled and "0"
    // when not.
    snprintf(sensitivity, sizeof(sensitivity), "%d", motion->enable ? motion->thresh : 0);
    struct _tan__ModifyAnalyticsModules req;
    struct _tan__ModifyAnalyticsModulesResponse resp;
    struct tt__Config *m = new_config(c.s, name, kMotionEngine, 1, 1);
    req.ConfigurationToken = dup(c.s, c.p.vacToken);
    if (!m || !req.ConfigurationToken || !set_item(c.s, m->Parameters->SimpleItem[0], "Sensitivity", sensitivity) ||
        !(m->Parameters->ElementItem[0].Name = dup(c.s, "Layout")) ||
        !(m->Parameters->ElementItem[0].__any = dup(c.s, kLayout))) {
        no_memory();
        return ONVIF_RC_MODULE_UNUSABLE;
    }
    req.__sizeAnalyticsModule = 1;
    req.AnalyticsModule = m;
    return c.call->send(soap_call___tan__ModifyAnalyticsModules, &req, &resp);
}

int onvif_analytics_get_rules(tOnvifDev *dev, tMotionCfg *motion)
{
    AnalyticsCall c;
    if (!motion || c.open(dev, Budget{1000, 6000}) != 0)
        return motion ? -1 : invalid(dev);
    struct _tan__GetRulesResponse resp;
    int rc = get_rules(c, &resp);
    if (rc != SOAP_OK)
        return rc;
    for (int i = 0; resp.Rule && i < resp.__sizeRule; ++i) {
        if (!of_type(resp.Rule[i], kMotionDetector))
            continue;
        // The grid is decoded for either kind of device, but enable is taken from the mask only
        // when slowDevice is 1: the mask without active cells means off, another mask means on.
        each_simple_item(resp.Rule[i], "ActiveCells", [&](const char *cells) {
            if (dev->slowDevice == 1)
                motion->enable = strcasecmp(cells, kNoCells) != 0 ? 1 : 0;
            onvif_cell_mask_decode(cells, &motion->grid);
        });
    }
    return 0;
}

int onvif_analytics_modify_rules(tOnvifDev *dev, const tMotionCfg *motion)
{
    if (!motion)
        return invalid(dev);
    // The mask is made before the call is opened, so a grid that can't be encoded is turned down
    // without a request to the device. When motion is disabled the grid is not read at all, and
    // the empty mask is sent in its place.
    char mask[ONVIF_CELL_MASK_TEXT];
    if (!motion->enable)
        snprintf(mask, sizeof(mask), "%s", kNoCells);
    else if (onvif_cell_mask_encode(&motion->grid, mask) != 0)
        return invalid(dev);
    VS_LOG_DBG("packBase64 : %s\n", mask);
    AnalyticsCall c;
    if (c.open(dev, Budget{1000, 6000}) != 0)
        return -1;
    struct _tan__GetRulesResponse cur;
    int rc = get_rules(c, &cur);
    if (rc != SOAP_OK)
        return rc;
    // The default name stands unless a motion rule with a name is found. Unlike the module search,
    // this one goes on past a matching rule without a name.
    char name[64] = "MyMotionDetectorRule";
    for (int i = 0; cur.Rule && i < cur.__sizeRule; ++i) {
        if (of_type(cur.Rule[i], kMotionDetector) && cur.Rule[i].Name) {
            copy_text(name, sizeof(name), cur.Rule[i].Name);
            break;
        }
    }
    struct _tan__ModifyRules req;
    struct _tan__ModifyRulesResponse resp;
    // The count of 4 must match the items filled below, indexes 0 to 3, and no element items are
    // needed.
    struct tt__Config *r = new_config(c.s, name, kMotionDetector, 4, 0);
    req.ConfigurationToken = dup(c.s, c.p.vacToken);
    if (!r || !req.ConfigurationToken)
        return no_memory();
    auto *items = r->Parameters->SimpleItem;
    if (!set_item(c.s, items[0], "MinCount", "4") || !set_item(c.s, items[1], "AlarmOnDelay", "1000") ||
        !set_item(c.s, items[2], "AlarmOffDelay", "1000") || !set_item(c.s, items[3], "ActiveCells", mask))
        return no_memory();
    req.__sizeRule = 1;
    req.Rule = r;
    return c.call->send(soap_call___tan__ModifyRules, &req, &resp);
}

int onvif_analytics_create_people_rule(tOnvifDev *dev, const tHumanDetectCfg *human)
{
    if (!human)
        return invalid(dev);
    char mask[ONVIF_CELL_MASK_TEXT];
    char xml[kRuleXmlMax];
    // A mask that can't be encoded and XML that doesn't fit are reported alike, both before the
    // device is contacted.
    if (onvif_cell_mask_encode(&human->grid, mask) != 0 || !people_rule_xml(mask, xml))
        return invalid(dev);
    VS_LOG_DBG("packBase64 : %s\n", mask);
    AnalyticsCall c;
    if (c.open(dev, Budget{1000, 1000}) != 0)
        return -1;
    struct _tan__CreateRules req;
    struct _tan__CreateRulesResponse resp;
    // The settings travel as one element item holding the XML text, so there are no simple items.
    // Existing rules are not read first: the name is fixed and each call asks for a new rule.
    struct tt__Config *r = new_config(c.s, "SkyPeopleDetector", "PeopleDetector", 0, 1);
    req.ConfigurationToken = dup(c.s, c.p.vacToken);
    if (!r || !req.ConfigurationToken || !(r->Parameters->ElementItem[0].Name = dup(c.s, "PeopleDetector")) ||
        !(r->Parameters->ElementItem[0].__any = dup(c.s, xml)))
        return no_memory();
    req.__sizeRule = 1;
    req.Rule = r;
    int rc = c.call->send(soap_call___tan__CreateRules, &req, &resp, false);
    if (rc != SOAP_OK)
        VS_LOG_ERR("soap error : %d! \n", rc);
    return rc;
}
