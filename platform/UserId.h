#pragma once

#include <cstdint>

// The system's number of a user account (on Linux its uid).
using UserId = std::uint32_t;

// The user this process runs as.
UserId CurrentUser();
