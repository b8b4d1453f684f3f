// Local network adapters, as the device SDK needs them to pick the interface in a
// device's subnet: every non-loopback interface, in interface-index order, with its
// hardware address and its IPv4 addresses and masks (the primary address first). An
// interface that is down or has no carrier is listed without addresses.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vs_adapter_addr_s {
    uint32_t addr;  // network byte order
    uint32_t mask;  // network byte order
} vs_adapter_addr_t;

typedef struct vs_adapter_s {
    char name[32];
    int index;
    unsigned char mac[6];  // zeros when the interface has no hardware address
    int addr_count;        // IPv4 addresses; 0 when the interface has none or is not connected
    vs_adapter_addr_t *addrs;
} vs_adapter_t;

// Asks the system afresh on every call. 0 with *out (free with vs_adapters_free) and
// *count, -1 when the system listing fails.
int vs_adapters_list(vs_adapter_t **out, int *count);
void vs_adapters_free(vs_adapter_t *list, int count);

#ifdef __cplusplus
}
#endif
