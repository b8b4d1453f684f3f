// The device list keeps the device store in step with the network: it starts the SDK's
// search of the kind a search request (EVENT_SEARCH) asks for and adds every answer to the
// store; every 3 s it asks each camera whether it is still there and removes devices at
// their third missed answer (the heartbeat); and it fetches the details of new devices on
// the same thread. Everything else reaches it only through the bus and the store.
//
// Threads: built and destroyed on the GUI thread; search requests on the bus's worker;
// heartbeat and detail fetch on its own scheduler "DateBase"; NVR searches on "NVRsearch";
// search answers on the SDK's search threads.
#pragma once

#include <QObject>

#include <atomic>

#include "Vex_Types.h"
#include "devicerecord.h"

class DeviceSdk;
struct SdkDevice;
struct SdkSearch;
typedef struct vs_scheduler_s vs_scheduler_t;
typedef struct vs_timer_s vs_timer_t;

// When the device list's timers fire, in ms. A negative first delay leaves the timer out,
// for tests that run the callbacks themselves.
struct tDeviceListTiming {
    int heartFirstMs = 3000;
    int heartRepeatMs = 3000;
    int infoFirstMs = 2000;
    int infoRepeatMs = 3000;
    int nvrSearchMs = 4000;  // how long an NVR search gathers answers
};

class QDeviceList : public QObject {
    Q_OBJECT

public:
    // sdk must outlive the device list.
    explicit QDeviceList(DeviceSdk *sdk, QObject *parent = nullptr, const tDeviceListTiming &timing = {});
    ~QDeviceList() override;

    // On "NVRsearch": starts an NVR search unless one is gathering answers.
    void StartNvrSearch();

    // Logs in to a stored NVR with the credentials the main window holds (EVENT_GET_PASSWORD,
    // "user,password"); the handle comes back also when the login failed, null when the SDK
    // has no object for the record.
    SdkDevice *LoginNvr(tVBatchInformation device);
    void LogoutNvr(SdkDevice *handle);

private:
    struct NvrRelease {
        SdkSearch *search;
        vs_timer_t *timer;
    };

    friend void SearchEventCB(int event, void *data, int len, void *user);
    friend void NvrSearchReleaseCB(void *user);
    friend void SearchResultCB(const tSearchResult *result, void *user);
    friend void VsHeartCB(void *user);
    friend void VsDeviceInfoCB(void *user);

    void OnSearchRequest(int kind);
    void ReleaseNvrSearch();
    void CountNvrMisses();
    void Heartbeat();
    void FetchDetails();
    void FetchNvrStatus(const tVBatchInformation &stored, tVBatchInformation &update);

    SdkSearch *m_pSearchDev = nullptr;      // camera and ONVIF searches, for the whole life
    SdkSearch *m_pNvrSearchDev = nullptr;   // the NVR search gathering answers; "NVRsearch" only
    NvrRelease *m_pNvrRelease = nullptr;    // its release timer; "NVRsearch" only
    vs_scheduler_t *m_pScheduler = nullptr;     // "DateBase": heartbeat and detail fetch
    vs_scheduler_t *m_pNvrScheduler = nullptr;  // "NVRsearch"
    vs_timer_t *m_pHeartTimer = nullptr;
    vs_timer_t *m_pInfoTimer = nullptr;
    std::atomic<int> m_bRun{0};  // 1 from the end of construction to the start of destruction

    DeviceSdk *m_pSdk;
    const tDeviceListTiming m_timing;
    const tSearchCallback m_searchCallback;
};

// Subscriber of EVENT_SEARCH (bus worker): user is the device list.
void SearchEventCB(int event, void *data, int len, void *user);
// Task on "NVRsearch": runs StartNvrSearch.
void NvrSearchTaskCB(void *user);
// One-shot timer on "NVRsearch" that ends an NVR search.
void NvrSearchReleaseCB(void *user);
// Result function of the SDK's searches (search threads), once per answer.
void SearchResultCB(const tSearchResult *result, void *user);
// The heartbeat timer's callback ("DateBase").
void VsHeartCB(void *user);
// The detail timer's callback ("DateBase"): one pass of the detail fetch.
void VsDeviceInfoCB(void *user);
