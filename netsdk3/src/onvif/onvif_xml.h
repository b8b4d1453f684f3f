// XML fragments from a device (event topics, notification messages, analytics layouts),
// parsed with Mini-XML under one container element, so a fragment of several top-level
// elements is searched and freed whole. Internal to this folder.
#pragma once

#include <mxml.h>

namespace onvif {

class XmlFragment {
public:
    explicit XmlFragment(const char *text) : top_(mxmlNewElement(MXML_NO_PARENT, "fragment"))
    {
        if (top_ && text && !mxmlLoadString(top_, text, MXML_IGNORE_CALLBACK)) {
            mxmlDelete(top_);  // a fragment that does not parse is searched as empty
            top_ = mxmlNewElement(MXML_NO_PARENT, "fragment");
        }
    }
    ~XmlFragment()
    {
        if (top_)
            mxmlDelete(top_);
    }
    XmlFragment(const XmlFragment &) = delete;
    XmlFragment &operator=(const XmlFragment &) = delete;

    // The first element below `from` (the whole fragment when null) with that name (any
    // when null) and attribute (any when null) of that value (any when null).
    mxml_node_t *find(const char *name, const char *attr = nullptr, const char *value = nullptr,
                      mxml_node_t *from = nullptr) const
    {
        mxml_node_t *start = from ? from : top_;
        return start ? mxmlFindElement(start, from ? from : top_, name, attr, value, MXML_DESCEND) : nullptr;
    }

private:
    mxml_node_t *top_;
};

}  // namespace onvif
