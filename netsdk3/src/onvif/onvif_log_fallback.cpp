// Stand-in for the runtime's log call until the runtime library is linked in; the
// runtime's own definition replaces this weak one.
#include "onvif_log.h"

__attribute__((weak)) int debug_log_print(const char *, int, int, const char *, ...)
{
    return 0;
}
