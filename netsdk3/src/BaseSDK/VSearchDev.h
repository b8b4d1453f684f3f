// The search object behind a search handle: one search of each kind, made at the kind's
// first start with the callback record given then, living until the object goes.
#pragma once

#include <condition_variable>
#include <mutex>

#include "RefBase.h"
#include "Vex_Types.h"

typedef struct tIPCDevSearchMng tIPCDevSearchMng;
typedef struct tNVRDevSearchMng tNVRDevSearchMng;
typedef struct tOnvifDevSearchMng tOnvifDevSearchMng;

namespace vex {

class VSearchDev : public RefBase {
public:
    // Kinds of Start (eSearchType).
    enum { kCameras = 0, kNvrs = 1, kOnvif = 2, kCloud = 3 };
    // Start's result besides 1 (the request went out) and 0 (a kind it does not know).
    static constexpr int kNotStarted = -1;

    VSearchDev() = default;
    // Deletes the searches; their threads end and no result comes afterwards.
    ~VSearchDev() override;

    // Sends one request of the kind. Kinds 0 to 2 answer on their search's own thread;
    // kind 3 (the cloud device list) reports the listed devices on the caller's thread
    // before it returns. 1 started, 0 unknown kind, kNotStarted when the search cannot be
    // made (a null callback record at the first start included) or refuses to start. No
    // lock is held while a search starts or reports: a result callback may start any
    // search of this object, its own included.
    int Start(int kind, const tSearchCallback *cb);

    // The search object listed under handle when the calling thread is inside one of its
    // result callbacks, at any depth of nesting (null when not).
    static VSearchDev *CallbackSearch(const void *handle);

private:
    // What a search calls: the caller's record, reached through a forwarder that marks the
    // thread as inside this object's callback.
    struct Route {
        VSearchDev *owner;
        tSearchCallback caller;
    };
    static void OnResult(const tSearchResult *result, void *user);
    // The record handed to a search of kind 0 to 2: the forwarder with the route of that kind.
    tSearchCallback Forwarder(int kind, const tSearchCallback *cb);
    // Makes the search of kind 0 to 2 at its first start; false when it cannot be made.
    bool Make(int kind, const tSearchCallback *cb);
    bool Made(int kind) const;
    int StartCloud(const tSearchCallback *cb);

    // The searches and routes, set by whichever thread starts a kind first (and never
    // changed again while the object lives). A search is made with no lock held (making
    // one waits for its new thread); a start of a kind being made waits for that making.
    std::mutex lock_;
    std::condition_variable madeOne_;
    bool making_[3] = {};
    Route routes_[3] = {};
    tIPCDevSearchMng *cameras_ = nullptr;
    tNVRDevSearchMng *nvrs_ = nullptr;
    tOnvifDevSearchMng *onvif_ = nullptr;
};

}  // namespace vex
