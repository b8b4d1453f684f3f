// Text frames as a camera sends them, decoded and dispatched to a registered callback.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ipc_dev_alarm.h"

static void ignore_alarm(const char *, const char *, int, void *) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the SDK's shutdown does before a program ends: the delivery thread is ended before
    // the queue it drains goes with the program's other statics.
    static const int registered = (std::atexit(ipc_dev_alarm_end_deliveries), ipc_dev_alarm_register(ignore_alarm, nullptr));
    (void)registered;
    // Frames arrive with their length; the decoder reads a zero-terminated text.
    std::string frame(reinterpret_cast<const char *>(data), size);
    int code = 0;
    _alarm_parse_type(frame.c_str(), &code);
    ipc_dev_alarm_on_frame("FUZZ", "127.0.0.1", frame.c_str());
    // The delivery thread frees what the frame queued after this call returned: ended here
    // (made again by the next alarm), each input frees what it took before libFuzzer counts,
    // and a leak of one input is not lost among deliveries still under way.
    ipc_dev_alarm_end_deliveries();
    return 0;
}
