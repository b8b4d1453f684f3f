// The flat interface's handles: start-up and shutdown, the factory's choice of class, null,
// stale and wrong-kind handles refused with each function's null result, references given
// back only once, and what each kind of device cannot do refused truthfully.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QIpcDev.h"
#include "QNvrDev.h"
#include "QOnvifDev.h"
#include "QP2pDev.h"
#include "Vex_DeviceLogin.h"
#include "Vex_HandleTable.h"
#include "Vex_StartSteps.h"
#include "flat_fixture.h"
#include "log_catcher.h"

namespace vs::test {
namespace {

// ---- start-up ------------------------------------------------------------------------------

TEST(FlatStartUp, SecondInitIsHarmlessAndUnInitOnlyStopsWhatRuns)
{
    // Both functions share the code for "nothing to do": a start while already running and a stop
    // while nothing runs. This first call gets it only if no earlier test in the process left the
    // SDK started.
    EXPECT_EQ(VEX_INIT_ALREADY, Vex_Device_UnInit());
    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
    // Starts are not counted. After this second call a single UnInit stops everything, and the
    // next one already finds nothing running.
    EXPECT_EQ(VEX_INIT_ALREADY, Vex_Device_Init());
    EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
    EXPECT_EQ(VEX_INIT_ALREADY, Vex_Device_UnInit());
    // Started again after a shutdown, with every layer working.
    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
    VexSearchHandle search = Vex_SearchDev_Create();
    // Releasing a search handle answers 1 on success and 0 on refusal, whereas Vex_Dev_Logout
    // answers 0 in both cases.
    EXPECT_EQ(1, Vex_SearchDev_Release(search));
    EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
}

// Steps that record their starts and stops; the one at failAt fails.
struct StepLog {
    // The step functions take no argument through which a log could be passed, so the record is
    // static and shared by all of them. Each case has to clear it and set failAt before it runs
    // the steps.
    static std::vector<std::string> calls;
    static int failAt;
    // The number is a template argument so that each step gets a function of its own that can
    // stand in the step table. The call is recorded before the result is chosen, so a failing step
    // still appears as started.
    template <int N>
    static int Start()
    {
        calls.push_back("start" + std::to_string(N));
        return N == failAt ? -1 : 0;
    }
    template <int N>
    static int Stop()
    {
        calls.push_back("stop" + std::to_string(N));
        return 0;
    }
};
std::vector<std::string> StepLog::calls;
// No step has the number -1, so with this value every start succeeds.
int StepLog::failAt = -1;

TEST(FlatStartUp, AFailedStepFailsTheStartAndStopsTheStepsBeforeIt)
{
    // Four steps are the fewest that let a case fail in the middle with two steps to undo before
    // it and one left unstarted after it.
    const vex::StartStep steps[] = {{"a", StepLog::Start<0>, StepLog::Stop<0>},
                                    {"b", StepLog::Start<1>, StepLog::Stop<1>},
                                    {"c", StepLog::Start<2>, StepLog::Stop<2>},
                                    {"d", StepLog::Start<3>, StepLog::Stop<3>}};
    struct Case {
        int failAt;
        int result;
        std::vector<std::string> calls;
    };
    // Take failAt 2: steps 0 and 1 start, step 2 is recorded and returns -1, then stop1 and stop0
    // follow in reverse order. There is no stop2, because that step never came up, and no start3.
    // With failAt 0 there is nothing to undo.
    const Case cases[] = {
        {-1, 0, {"start0", "start1", "start2", "start3"}},
        {0, -1, {"start0"}},
        {2, -1, {"start0", "start1", "start2", "stop1", "stop0"}},
        {3, -1, {"start0", "start1", "start2", "start3", "stop2", "stop1", "stop0"}},
    };
    for (const Case& c : cases) {
        StepLog::calls.clear();
        StepLog::failAt = c.failAt;
        // The 4 is the length of the steps array and has to change with it.
        EXPECT_EQ(c.result, vex::StartInOrder(steps, 4)) << "failing step " << c.failAt;
        // Comparing the whole vector checks the order and the absence of extra calls as well as
        // which steps were called.
        EXPECT_EQ(c.calls, StepLog::calls) << "failing step " << c.failAt;
    }
}

// ---- the factory -------------------------------------------------------------------------

TEST(FlatFactory, PicksTheClassByLinkModeAndKind)
{
    // None stands for a null result of the factory, so one comparison covers both the kinds it
    // makes and those it refuses.
    enum Class { None, Ipc, NvrIpc, Nvr, Onvif, Cloud };
    struct Case {
        int linkMode, devType;
        Class expected;
    };
    // Each entry is link mode, kind, expected class. Under link mode 0 the kind decides, and 0 and
    // 4 give the same class. Under link mode 1 the kind is ignored, so even 9, which link mode 0
    // has no entry for, gives Cloud. Link modes 2 and -1 give nothing.
    const Case cases[] = {
        {0, 0, Ipc}, {0, 4, Ipc}, {0, 1, NvrIpc}, {0, 2, Nvr}, {0, 3, Onvif}, {0, 5, None}, {0, 7, None},
        {0, -1, None}, {1, 0, Cloud}, {1, 2, Cloud}, {1, 9, Cloud}, {2, 0, None}, {-1, 0, None},
    };
    for (const Case& c : cases) {
        tDevLoginInfo info = login_info(c.linkMode, c.devType, "X");
        vex::QBaseDev* dev = Vex_Dev_New(&info);
        // The first cast that succeeds decides, so a class derived from another one in this chain
        // would have to be asked for before its base.
        Class got = !dev                                         ? None
                    : dynamic_cast<vex::QIpcDev*>(dev)           ? Ipc
                    : dynamic_cast<vex::QNvrIpcDev*>(dev)        ? NvrIpc
                    : dynamic_cast<vex::QNvrDev*>(dev)           ? Nvr
                    : dynamic_cast<vex::QOnvifDev*>(dev)         ? Onvif
                    : dynamic_cast<vex::QP2pDev*>(dev)           ? Cloud
                                                                 : None;
        EXPECT_EQ(c.expected, got) << "link mode " << c.linkMode << ", kind " << c.devType;
        // The factory hands out an object that nobody references yet; the count starts at 0. That
        // is why the test deletes it directly instead of giving back a reference.
        if (dev) {
            EXPECT_EQ(0, dev->RefCount());
        }
        delete dev;
    }
}

TEST_F(FlatSdk, LoginWithoutAFittingClassGivesNullAndSaysSo)
{
    // The test counts log lines, so a log catcher that did not start has to end it here rather
    // than look like a missing message.
    ASSERT_TRUE(log().ok());
    for (auto [linkMode, devType] : {std::pair{0, 7}, std::pair{2, 0}}) {
        tDevLoginInfo info = login_info(linkMode, devType, "X", "127.0.0.1", 554);
        EXPECT_EQ(nullptr, Vex_Dev_Login(&info));
    }
    EXPECT_EQ(nullptr, Vex_Dev_Login(nullptr));
    // Three lines are expected: one for each of the two unfitting pairs and one for the null
    // record. They reach the catcher over a socket, hence the wait.
    EXPECT_TRUE(eventually([&] { return log().count_containing("pDevSdk is null") == 3; }));
}

TEST_F(FlatSdk, LanCameraLoginSetsTheChannelToMinusOneInBothRecords)
{
    for (int kind : {0, 4}) {
        // The channel goes in as 5 so that the -1 written by the login is visible. The login
        // changes the caller's own record, not just the one kept for the device, and both are
        // checked below.
        tDevLoginInfo info = login_info(0, kind, "CAM-CH", "127.0.0.1", closed_port(), 5);
        VexDevHandle dev = Vex_Dev_Login(&info);
        ASSERT_NE(nullptr, dev);
        EXPECT_EQ(-1, info.channel);
        tDevLoginInfo stored{};
        EXPECT_EQ(1, Vex_Dev_GetLoginInfo(dev, &stored));
        EXPECT_EQ(-1, stored.channel);
        EXPECT_STREQ("CAM-CH", stored.devId);
        EXPECT_EQ(0, Vex_Dev_Logout(dev));
    }
}

TEST_F(FlatSdk, AFailedLoginKeepsTheHandleAndTheStateSaysWhy)
{
    // A camera connects in the background, so its failure has to be waited for, while the
    // recorder's result further down can be read at once. Both logins still return a handle that
    // must be logged out.
    tDevLoginInfo cam = login_info(0, 0, "CAM-DOWN", "127.0.0.1", closed_port());
    VexDevHandle camera = Vex_Dev_Login(&cam);
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(eventually([&] { return Vex_Dev_GetState(camera) == VEX_STATE_CONNECT_FAILED; }));

    tDevLoginInfo nvr = login_info(0, 2, "NVR-DOWN", "127.0.0.1", closed_port(), 4);
    VexDevHandle recorder = Vex_Dev_Login(&nvr);
    ASSERT_NE(nullptr, recorder);
    EXPECT_EQ(2, Vex_Dev_GetState(recorder));  // the NVR login is over when Login returns

    EXPECT_EQ(0, Vex_Dev_Logout(camera));
    EXPECT_EQ(0, Vex_Dev_Logout(recorder));
}

// ---- null, stale and wrong-kind handles --------------------------------------------------

// Every handle function with its null result, and whether it takes a device handle.
struct Call {
    // Printed with a failed comparison, as one loop runs through all the functions.
    const char* name;
    // Results are brought to one type: numbers are widened to long, pointers become 0 or 1, and
    // functions without a result give 0.
    std::function<long(void* handle)> call;
    long nullResult;
    // Tells the wrong-kind test which live handle is foreign to the function: a search handle if
    // true, a device handle if false.
    bool takesDevice = true;
};

// A new function that takes a handle needs a row here to be covered by both the null test and the
// stale-handle test.
std::vector<Call> device_calls()
{
    // These arguments are static because the returned lambdas use them after this function has
    // ended. Locals captured by value would not do where an address is passed on.
    static char reply[64];
    static tDevLoginInfo out;
    static tStreamCallback cb{};
    static tRecordRequest rq{0, "x.mp4"};
    static tUpdateCallback ucb{};
    // The cast checks nothing, so whatever value a test supplies reaches the function under test
    // as it is.
    auto dev = [](void* h) { return static_cast<VexDevHandle>(h); };
    auto ptr = [](const void* p) { return static_cast<long>(p != nullptr); };
    // The value alone does not prove a refusal in every row: Logout gives 0 on success too, and
    // Release, AddRef and SetWakeState have no result. For these the tests also look at the number
    // of listed handles and at the live device afterwards.
    return {
        {"GetState", [=](void* h) { return long(Vex_Dev_GetState(dev(h))); }, VEX_STATE_OTHER},
        {"GetLoginInfo", [=](void* h) { return long(Vex_Dev_GetLoginInfo(dev(h), &out)); }, -1},
        {"ConfigGet", [=](void* h) { return long(Vex_Dev_ConfigGet(dev(h), 1, reply)); }, -1},
        {"ConfigSet", [=](void* h) { return long(Vex_Dev_ConfigSet(dev(h), 2, reply)); }, -1},
        {"NvrConfigGet", [=](void* h) { return long(Vex_Dev_NvrConfigGet(dev(h), 97, nullptr, reply)); }, -1},
        {"NvrConfigSet", [=](void* h) { return long(Vex_Dev_NvrConfigSet(dev(h), 203, reply, nullptr)); }, -1},
        {"Reconnect", [=](void* h) { return long(Vex_Dev_Reconnect(dev(h), 1)); }, -1},
        {"SendPcm", [=](void* h) { return long(Vex_Dev_SendPcm(dev(h), reply, 2)); }, -1},
        {"Close", [=](void* h) { return long(Vex_Dev_Close(dev(h))); }, -1},
        {"Logout", [=](void* h) { return long(Vex_Dev_Logout(dev(h))); }, 0},
        {"SendVxpText", [=](void* h) { return long(Vex_Dev_SendVxpText(dev(h), "x", reply, 64, 100)); }, -1},
        {"GetWakeState", [=](void* h) { return long(Vex_Dev_GetWakeState(dev(h))); }, 0},
        {"OpenNvrChannel", [=](void* h) { return ptr(Vex_Dev_OpenNvrChannel(dev(h), 0)); }, 0},
        {"DevStream_Open", [=](void* h) { return ptr(Vex_DevStream_Open(dev(h), 0, &cb)); }, 0},
        {"DevStream_New", [=](void* h) { return ptr(Vex_DevStream_New(dev(h))); }, 0},
        {"TalkOpen", [=](void* h) { return ptr(Vex_Dev_TalkOpen(dev(h))); }, 0},
        {"StartRecord", [=](void* h) { return ptr(Vex_Dev_StartRecord(dev(h), &rq, nullptr)); }, 0},
        {"UpdateCreate", [=](void* h) { return ptr(Vex_Dev_UpdateCreate(dev(h), "/tmp/x", &ucb)); }, 0},
        {"Release", [=](void* h) { Vex_Dev_Release(dev(h)); return 0L; }, 0},
        {"AddRef", [=](void* h) { Vex_Dev_AddRef(dev(h)); return 0L; }, 0},
        {"SetWakeState", [=](void* h) { Vex_Dev_SetWakeState(dev(h), 1); return 0L; }, 0},
        {"SearchDev_Start", [](void* h) { return long(Vex_SearchDev_Start(static_cast<VexSearchHandle>(h), 0, nullptr)); }, 0, false},
        {"SearchDev_Release", [](void* h) { return long(Vex_SearchDev_Release(static_cast<VexSearchHandle>(h))); }, 0, false},
        {"DevStream_Close", [](void* h) { return long(Vex_DevStream_Close(static_cast<VexStreamHandle>(h))); }, 0, false},
        {"DevStream_EnableAudio", [](void* h) { return long(Vex_DevStream_EnableAudio(static_cast<VexStreamHandle>(h), 1)); }, 0, false},
        {"DevStream_CaptureJpg", [](void* h) { return long(Vex_DevStream_CaptureJpg(static_cast<VexStreamHandle>(h), "/tmp/x.jpg")); }, 0, false},
        {"TalkSend", [](void* h) { return long(Vex_Dev_TalkSend(static_cast<_tDevHandleInfo*>(h), "ab", 2)); }, -1, false},
        {"TalkClose", [](void* h) { return long(Vex_Dev_TalkClose(static_cast<_tDevHandleInfo*>(h))); }, -1, false},
        {"UpdateFree", [](void* h) { return long(Vex_Dev_UpdateFree(static_cast<_tDevHandleInfo*>(h))); }, -1, false},
        {"StopRecord", [](void* h) { return long(Vex_Dev_StopRecord(static_cast<VexRecordHandle>(h))); }, -1, false},
    };
}

TEST_F(FlatSdk, NullHandlesGiveEachFunctionsNullResult)
{
    for (const Call& c : device_calls())
        EXPECT_EQ(c.nullResult, c.call(nullptr)) << c.name;
    // None of the calls that make something, such as TalkOpen or UpdateCreate, may leave a record
    // behind when its device is null.
    EXPECT_EQ(0, vex::ListedHandles());
}

TEST_F(FlatSdk, StaleAndForeignHandlesAreRefusedWithoutBeingTouched)
{
    // A handle of each kind whose last reference is gone, with new objects made right after
    // (which the allocator likes to place where the old ones were).
    tDevLoginInfo info = login_info(0, 0, "CAM-STALE", "127.0.0.1", closed_port());
    // The old handles must be gone before the new ones are made; otherwise the allocator would
    // have no freed place to reuse.
    VexDevHandle gone = Vex_Dev_Login(&info);
    ASSERT_NE(nullptr, gone);
    ASSERT_EQ(0, Vex_Dev_Logout(gone));
    VexSearchHandle goneSearch = Vex_SearchDev_Create();
    ASSERT_EQ(1, Vex_SearchDev_Release(goneSearch));
    EXPECT_EQ(0, vex::ListedHandles());
    VexSearchHandle search = Vex_SearchDev_Create();
    tDevLoginInfo live = login_info(0, 0, "CAM-LIVE", "127.0.0.1", closed_port());
    VexDevHandle device = Vex_Dev_Login(&live);
    // A handle value must not come back for a new object. If it did, the stale value would name
    // the live device, and the Logout row below would log that device out.
    ASSERT_NE(gone, device);
    ASSERT_NE(static_cast<void*>(goneSearch), static_cast<void*>(search));
    // Two handles are listed here, the live search and the live device. The number must be the
    // same after all the refused calls.
    const int listed = vex::ListedHandles();

    // A value that was never a handle: an address inside a live object.
    char inside[16];
    // Every function gets four bad values. For a function that takes no device, the stale device
    // is wrong in kind as well as stale.
    for (const Call& c : device_calls()) {
        EXPECT_EQ(c.nullResult, c.call(gone)) << c.name << " (stale device)";
        EXPECT_EQ(c.nullResult, c.call(goneSearch)) << c.name << " (stale search)";
        EXPECT_EQ(c.nullResult, c.call(inside)) << c.name << " (never made)";
        // A live handle of a kind other than the one the function takes.
        void* foreign = c.takesDevice ? static_cast<void*>(search) : static_cast<void*>(device);
        EXPECT_EQ(c.nullResult, c.call(foreign)) << c.name << " (other kind)";
    }
    EXPECT_EQ(listed, vex::ListedHandles());
    tDevLoginInfo stored{};
    // The live device must still answer with its own record. The two calls that follow must then
    // empty the table, which would fail if a refused AddRef had added a reference to it.
    EXPECT_EQ(1, Vex_Dev_GetLoginInfo(device, &stored));
    EXPECT_STREQ("CAM-LIVE", stored.devId);
    EXPECT_EQ(0, Vex_Dev_Logout(device));
    EXPECT_EQ(1, Vex_SearchDev_Release(search));
    EXPECT_EQ(0, vex::ListedHandles());
}

// ---- references ----------------------------------------------------------------------------

TEST_F(FlatSdk, TheObjectGoesWithTheLastReferenceOnly)
{
    tDevLoginInfo info = login_info(0, 0, "CAM-REFS", "127.0.0.1", closed_port());
    // The login gives one reference and AddRef a second. Logout takes one back, leaving one, and
    // the release further down takes the last.
    VexDevHandle dev = Vex_Dev_Login(&info);
    ASSERT_NE(nullptr, dev);
    Vex_Dev_AddRef(dev);
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    // Logged out but still referenced: the handle works, the camera record is gone.
    EXPECT_EQ(1, vex::ListedHandles());
    // This is also the answer for a refused handle, so it does not show that the handle still
    // works. The login record read next does, as a refusal would give -1 there.
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(dev));
    tDevLoginInfo stored{};
    EXPECT_EQ(1, Vex_Dev_GetLoginInfo(dev, &stored));
    Vex_Dev_Release(dev);
    EXPECT_EQ(0, vex::ListedHandles());
    // A second logout finds nothing to act on.
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    // Logout returns 0 whether or not it found the device, so only the log line shows that the
    // second one did nothing.
    EXPECT_TRUE(log().wait_contains("Vex_Dev_Logout nullptr"));
}

TEST_F(FlatSdk, GivingBackAReferenceTheCallerDoesNotHoldIsRefused)
{
    ns_->must("ip addr add 127.0.0.2/8 dev lo");
    tDevLoginInfo info = login_info(0, 0, "CAM-OVER", "127.0.0.2", closed_port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    ASSERT_NE(nullptr, dev);
    // The talk record holds a reference of its own on the device.
    _tDevHandleInfo* talk = Vex_Dev_TalkOpen(dev);
    // TalkOpen returns a record even when the connection fails; the empty subHandle tells the
    // caller. The record must still be closed, because it keeps the device alive.
    ASSERT_NE(nullptr, talk);
    EXPECT_EQ(nullptr, talk->subHandle);  // nothing listens on 127.0.0.2:8004
    EXPECT_EQ(static_cast<void*>(dev), talk->device);
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    // The caller has none left: the handle is stale to it, so neither a release nor a
    // call gets in, and the talk record's reference stays.
    Vex_Dev_Release(dev);
    // The device had two references, the login's and the talk record's, and the logout left one.
    // If either of these releases counted, the device would be destroyed while the talk record
    // still points to it.
    Vex_Dev_Release(dev);
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(dev));
    // The two are the talk record and the device it keeps.
    EXPECT_EQ(2, vex::ListedHandles());
    EXPECT_EQ(VEX_TALK_NOT_SENT, Vex_Dev_TalkSend(talk, "abcd", 4));
    EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
    EXPECT_EQ(0, vex::ListedHandles());  // the device went with the talk record
    EXPECT_EQ(-1, Vex_Dev_TalkClose(talk));
}

// ---- what a kind cannot do --------------------------------------------------------------

TEST_F(FlatSdk, KindsRefuseWhatTheyCannotDo)
{
    // No device answers on any of these ports, yet each login gives a handle. The refusals below
    // therefore come from the kind of device or the arguments, not from a bad handle.
    tDevLoginInfo nvrInfo = login_info(0, 2, "NVR-KINDS", "127.0.0.1", closed_port(), 8);
    VexDevHandle nvr = Vex_Dev_Login(&nvrInfo);
    tDevLoginInfo camInfo = login_info(0, 0, "CAM-KINDS", "127.0.0.1", closed_port());
    VexDevHandle camera = Vex_Dev_Login(&camInfo);
    tDevLoginInfo onvifInfo = login_info(0, 3, "ONVIF-KINDS", "127.0.0.1", closed_port());
    VexDevHandle onvif = Vex_Dev_Login(&onvifInfo);
    ASSERT_NE(nullptr, nvr);
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, onvif);

    // The text is there to be overwritten: a refused VXP call leaves an empty reply, so a caller
    // cannot take old bytes for an answer.
    char reply[64] = "untouched";
    tStreamCallback cb{};
    tRecordRequest rq{0, "nvr.mp4"};
    tUpdateCallback ucb{};
    EXPECT_EQ(VEX_VXP_TEXT_REFUSED, Vex_Dev_SendVxpText(nvr, "sysctrl -act list", reply, sizeof reply, 100));
    EXPECT_EQ(VEX_VXP_TEXT_REFUSED, Vex_Dev_SendVxpText(onvif, "sysctrl -act list", reply, sizeof reply, 100));
    EXPECT_STREQ("", reply);
    // Missing text and a reply buffer of size 0 get the same answer as a kind that cannot take VXP
    // text.
    EXPECT_EQ(VEX_VXP_TEXT_REFUSED, Vex_Dev_SendVxpText(camera, nullptr, reply, sizeof reply, 100));
    EXPECT_EQ(VEX_VXP_TEXT_REFUSED, Vex_Dev_SendVxpText(camera, "x", reply, 0, 100));

    EXPECT_EQ(nullptr, Vex_DevStream_New(nvr));
    EXPECT_TRUE(log().wait_contains("nvr can't play stream"));
    EXPECT_EQ(nullptr, Vex_DevStream_Open(nvr, 0, &cb));
    EXPECT_EQ(nullptr, Vex_Dev_StartRecord(nvr, &rq, nullptr));
    EXPECT_EQ(nullptr, Vex_Dev_TalkOpen(nvr));
    EXPECT_EQ(nullptr, Vex_Dev_TalkOpen(onvif));
    EXPECT_EQ(nullptr, Vex_Dev_UpdateCreate(onvif, "/tmp/fw.bin", &ucb));
    // The result is 1 and not the -1 of a refused handle: the handle was accepted, but this kind
    // has nothing to read.
    EXPECT_EQ(1, Vex_Dev_ConfigGet(nvr, 1, reply));  // no configuration by id on NVRs
    EXPECT_EQ(-1, Vex_Dev_NvrConfigGet(camera, 97, nullptr, reply));
    EXPECT_EQ(nullptr, Vex_Dev_OpenNvrChannel(camera, 0));
    // The NVR never answered: it counts the 8 channels its login record names.
    EXPECT_EQ(nullptr, Vex_Dev_OpenNvrChannel(nvr, 8));
    // With 8 channels the valid numbers are 0 to 7, so 8 is the first past the end and -1 the last
    // before the start.
    EXPECT_EQ(nullptr, Vex_Dev_OpenNvrChannel(nvr, -1));
    EXPECT_TRUE(log().wait_contains("chn:8 max_chn:8, error!"));
    EXPECT_EQ(0, Vex_Dev_GetWakeState(camera));

    // The result is not looked at here; the log line is what shows that the ONVIF device turned
    // the sound data down.
    Vex_Dev_SendPcm(onvif, reply, 2);
    EXPECT_TRUE(log().wait_contains("onvif can't send pcmdate"));

    for (VexDevHandle d : {nvr, camera, onvif})
        EXPECT_EQ(0, Vex_Dev_Logout(d));
    EXPECT_EQ(0, vex::ListedHandles());
}

TEST_F(FlatSdk, SearchHandlesStartOnlyKnownKinds)
{
    VexSearchHandle search = Vex_SearchDev_Create();
    ASSERT_NE(nullptr, search);
    // The callback does nothing, as no search is started in this test. It only has to be there so
    // that the kind alone decides the first two results.
    tSearchCallback cb{[](const tSearchResult*, void*) {}, nullptr, nullptr};
    // An unknown kind gives 0, while a known kind that cannot be started, as with the null
    // callback below, gives -1. Neither may be read as a running search.
    EXPECT_EQ(0, Vex_SearchDev_Start(search, 4, &cb));
    EXPECT_EQ(0, Vex_SearchDev_Start(search, -1, &cb));
    // A search that cannot be made is not reported as started.
    EXPECT_EQ(-1, Vex_SearchDev_Start(search, 1, nullptr));
    EXPECT_EQ(0, Vex_SearchDev_Start(nullptr, 0, &cb));
    // A null handle gives the same 0 as an unknown kind, so the log line is what tells the two
    // apart.
    EXPECT_TRUE(log().wait_contains("ipc_dev_search_start pHandle error!"));
    EXPECT_EQ(1, Vex_SearchDev_Release(search));
    EXPECT_EQ(0, Vex_SearchDev_Release(search));
}

// ---- the dialogs' reading of a one-shot VXP result -----------------------------------------

TEST(VxpDialogResult, NoRefusalReadsAsSuccess)
{
    struct Case {
        int send, dialog;
    };
    // The four reply outcomes keep a dialog value each, while the three ways a send can fail
    // before any reply all become VXP_DIALOG_NOT_SENT.
    const Case cases[] = {
        {VXP_REPLY_SUCCESS, VXP_DIALOG_SUCCESS}, {VXP_REPLY_ERROR, VXP_DIALOG_ERROR},
        {VXP_REPLY_EMPTY, VXP_DIALOG_EMPTY},     {VXP_REPLY_NONE, VXP_DIALOG_NONE},
        {VXP_SEND_BAD_PARAM, VXP_DIALOG_NOT_SENT}, {VXP_SEND_TCP_FAILED, VXP_DIALOG_NOT_SENT},
        {VXP_SEND_NO_SOCKET, VXP_DIALOG_NOT_SENT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dialog, Vex_VxpDialogResult(c.send)) << "send result " << c.send;
    // The sweep also covers numbers that have no name. Both sides of the comparison must agree, so
    // the success code has to read as success and every other number from -10 to 300 must not.
    for (int r = -10; r <= 300; r++)
        EXPECT_EQ(r == VXP_REPLY_SUCCESS, Vex_VxpDialogResult(r) == VXP_DIALOG_SUCCESS) << r;
}

}  // namespace
}  // namespace vs::test
