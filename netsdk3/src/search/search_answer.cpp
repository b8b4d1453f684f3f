/*
 * Checks address texts from search answers with inet_pton, in list order, and stops at the first
 * failure; an empty value passes only where its field is optional.
 */
#include "search_answer.h"

#include "debug_log.h"

#include <arpa/inet.h>

namespace search_answer {

bool check_addresses(std::initializer_list<AddressField> fields) {
    for (const AddressField &field : fields) {
        if (field.optional && field.value[0] == '\0')
            continue;
        in_addr address;
        if (inet_pton(AF_INET, field.value, &address) != 1) {
            VS_LOG_ERR("%s check error! [%s] is not an IPv4 address\n", field.key, field.value);
            return false;
        }
    }
    return true;
}

}  // namespace search_answer
