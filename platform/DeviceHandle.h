#pragma once

// Descriptor of an opened device node; kNoHandle while not open. Whoever holds one says who
// closes it.
using DeviceHandle = int;
inline constexpr DeviceHandle kNoHandle = -1;
