/*
 * Carries each posted command, with its own copies of the devices and credentials, to a scheduler
 * thread where RunDeviceCommand works through it. Queued commands point to the batch's stop flag,
 * so the batch must outlive them: Stop sets the flag first, then ends the scheduler.
 */
#include "devicebatch.h"

#include "vexlog.h"
#include "vs_scheduler.h"

namespace {

struct tQueuedCommand {
    DeviceSdk *sdk;
    const std::atomic<bool> *stop;
    eDeviceCommand command;
    QList<tVBatchInformation> devices;
    tDeviceCredentials credentials;
    tLocalClock clock;
};

void RunQueued(void *user) {
    // Takes ownership from Post, so the command is freed once it has run.
    std::unique_ptr<tQueuedCommand> queued(static_cast<tQueuedCommand *>(user));
    RunDeviceCommand(queued->sdk, queued->command, queued->devices, queued->credentials, queued->clock,
                     queued->stop);
}

void Nothing(void *) {}

}  // namespace

DeviceBatch::DeviceBatch(DeviceSdk *sdk) : sdk_(sdk), scheduler_(vs_create_scheduler("DeviceBatch")) {
    if (scheduler_ == nullptr)
        VEX_LOG_ERR("the device batch thread could not start\n");
}

DeviceBatch::~DeviceBatch() { Stop(); }

bool DeviceBatch::Post(eDeviceCommand command, const QList<tVBatchInformation> &devices,
                       const tDeviceCredentials &credentials, tLocalClock clock) {
    if (scheduler_ == nullptr || stop_.load())
        return false;
    auto *queued = new tQueuedCommand{sdk_, &stop_, command, devices, credentials, std::move(clock)};
    if (vs_run_function(scheduler_, RunQueued, queued, 0) != 0) {
        // A refused command never reaches RunQueued, so it is freed here.
        delete queued;
        VEX_LOG_ERR("the device batch did not take a command\n");
        return false;
    }
    return true;
}

void DeviceBatch::Wait() {
    // An empty job posted in waiting mode returns only after the jobs queued ahead of it.
    if (scheduler_ != nullptr && !stop_.load())
        vs_run_function(scheduler_, Nothing, nullptr, 1);
}

void DeviceBatch::Stop() {
    stop_.store(true);
    if (scheduler_ == nullptr)
        return;
    // Queued commands still run, but find the stop set and reach no device. The owner's
    // call: a command never stops its own batch.
    if (vs_delete_scheduler(scheduler_) == -1) {
        VEX_LOG_ERR("the device batch thread did not end\n");
        // scheduler_ stays set, so a later Stop tries the deletion again.
        return;
    }
    scheduler_ = nullptr;
}
