// Analytics service of the fake device: the modules and rules of the profiles' analytics
// configuration, changed by Modify and Create as a device would.
#include <algorithm>

#include "fake_onvif_serve.h"

using namespace vs::test;

namespace {

// A token passes only if it is the vacToken of a profile with analytics. A null token matches no
// profile, and that test comes first in the condition because comparing a std::string with a null
// pointer is undefined.
bool known_configuration(const FakeOnvifModel &m, const char *token)
{
    for (const auto &p : m.profiles)
        if (token && p.hasAnalytics && p.vacToken == token)
            return true;
    return false;
}

int no_config(struct soap *soap) { return sender_fault(soap, "ter:NoConfig", "No such analytics configuration"); }

// Builds the wire form of a module or rule list. dup copies each string into the request's soap
// context, so the reply stays valid after the caller's local model copy is gone. Arrays are
// allocated with at least one element while the size fields keep the true count, so an empty list
// has size 0 and still a valid pointer.
void fill(struct soap *soap, const std::vector<FakeOnvifConfig> &list, int *size, struct tt__Config **out)
{
    *size = (int)list.size();
    *out = soap_new_tt__Config(soap, *size ? *size : 1);
    for (int i = 0; i < *size; ++i) {
        const FakeOnvifConfig &c = list[(size_t)i];
        struct tt__Config &d = (*out)[i];
        d.Name = dup(soap, c.name);
        d.Type = dup(soap, c.type);
        // -1 asks gSOAP for a single object instead of an array.
        d.Parameters = soap_new_tt__ItemList(soap, -1);
        int ns = (int)c.simpleItems.size(), ne = (int)c.elementItems.size();
        d.Parameters->__sizeSimpleItem = ns;
        d.Parameters->SimpleItem = soap_new__tt__ItemList_SimpleItem(soap, ns ? ns : 1);
        for (int k = 0; k < ns; ++k) {
            d.Parameters->SimpleItem[k].Name = dup(soap, c.simpleItems[(size_t)k].first);
            d.Parameters->SimpleItem[k].Value = dup(soap, c.simpleItems[(size_t)k].second);
        }
        d.Parameters->__sizeElementItem = ne;
        d.Parameters->ElementItem = soap_new__tt__ItemList_ElementItem(soap, ne ? ne : 1);
        for (int k = 0; k < ne; ++k) {
            d.Parameters->ElementItem[k].Name = dup(soap, c.elementItems[(size_t)k].first);
            d.Parameters->ElementItem[k].__any = dup(soap, c.elementItems[(size_t)k].second);
        }
    }
}

// Reverse of fill. It takes owning copies, since the request's memory belongs to the soap context
// while the model outlives the request. Absent strings become empty ones, and absent Parameters
// leave both item lists empty.
FakeOnvifConfig from_wire(const struct tt__Config &c)
{
    FakeOnvifConfig out;
    out.name = c.Name ? c.Name : "";
    out.type = c.Type ? c.Type : "";
    if (c.Parameters) {
        for (int k = 0; k < c.Parameters->__sizeSimpleItem; ++k) {
            const auto &s = c.Parameters->SimpleItem[k];
            out.simpleItems.push_back({s.Name ? s.Name : "", s.Value ? s.Value : ""});
        }
        for (int k = 0; k < c.Parameters->__sizeElementItem; ++k) {
            const auto &e = c.Parameters->ElementItem[k];
            out.elementItems.push_back({e.Name ? e.Name : "", e.__any ? e.__any : ""});
        }
    }
    return out;
}

// Replaces the entries of the same name; with add, unknown names are added, else refused.
int merge(struct soap *soap, const char *token, int n, const struct tt__Config *in,
          std::vector<FakeOnvifConfig> FakeOnvifModel::*list, bool add)
{
    int rc = SOAP_OK;
    // A return inside the lambda leaves only the lambda, so the outcome travels out through rc,
    // captured by reference.
    device(soap)->with_model([&](FakeOnvifModel &m) {
        if (!known_configuration(m, token)) {
            rc = no_config(soap);
            return;
        }
        // Stops at the first refused entry; those before it are already written. With A and B
        // stored, a modify of A, X, B replaces A, faults on X and does not reach B.
        for (int i = 0; i < n && rc == SOAP_OK; ++i) {
            FakeOnvifConfig c = from_wire(in[i]);
            auto &l = m.*list;
            auto it = std::find_if(l.begin(), l.end(), [&](const FakeOnvifConfig &e) { return e.name == c.name; });
            // The flag decides which outcome is an error: a modify needs a match and replaces the
            // whole entry, type and items included, while a create needs the name to be free and
            // appends.
            if (it != l.end() && !add)
                *it = c;
            else if (it == l.end() && add)
                l.push_back(c);
            else
                rc = sender_fault(soap, add ? "ter:RuleAlreadyExistent" : "ter:NoSuchName", "Name mismatch");
        }
    });
    return rc;
}

}  // namespace

int __tan__GetAnalyticsModules(struct soap *soap, struct _tan__GetAnalyticsModules *req,
                               struct _tan__GetAnalyticsModulesResponse *resp)
{
    BEGIN("analytics.GetAnalyticsModules");
    // The token check and the reply use the same copy of the model, so both see one state.
    auto sv = served(soap);
    if (!known_configuration(sv.m, req->ConfigurationToken))
        return no_config(soap);
    fill(soap, sv.m.modules, &resp->__sizeAnalyticsModule, &resp->AnalyticsModule);
    return SOAP_OK;
}

int __tan__ModifyAnalyticsModules(struct soap *soap, struct _tan__ModifyAnalyticsModules *req,
                                  struct _tan__ModifyAnalyticsModulesResponse *)
{
    BEGIN("analytics.ModifyAnalyticsModules");
    return merge(soap, req->ConfigurationToken, req->__sizeAnalyticsModule, req->AnalyticsModule,
                 &FakeOnvifModel::modules, false);
}

int __tan__GetRules(struct soap *soap, struct _tan__GetRules *req, struct _tan__GetRulesResponse *resp)
{
    BEGIN("analytics.GetRules");
    auto sv = served(soap);
    if (!known_configuration(sv.m, req->ConfigurationToken))
        return no_config(soap);
    fill(soap, sv.m.rules, &resp->__sizeRule, &resp->Rule);
    return SOAP_OK;
}

int __tan__ModifyRules(struct soap *soap, struct _tan__ModifyRules *req, struct _tan__ModifyRulesResponse *)
{
    BEGIN("analytics.ModifyRules");
    return merge(soap, req->ConfigurationToken, req->__sizeRule, req->Rule, &FakeOnvifModel::rules, false);
}

int __tan__CreateRules(struct soap *soap, struct _tan__CreateRules *req, struct _tan__CreateRulesResponse *)
{
    BEGIN("analytics.CreateRules");
    // With true, a name already among the rules is refused, also when an earlier entry of the same
    // request added it.
    return merge(soap, req->ConfigurationToken, req->__sizeRule, req->Rule, &FakeOnvifModel::rules, true);
}
