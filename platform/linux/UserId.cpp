/*
 * Gives the current user as the real uid from getuid.
 */
#include "platform/UserId.h"

#include <type_traits>
#include <unistd.h>

static_assert(std::is_same_v<UserId, uid_t>, "a UserId holds a uid unchanged");

UserId CurrentUser() {
    return ::getuid();
}
