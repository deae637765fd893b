#include "device/SlotTransfer.h"

#include <cerrno>

// Windows keeps a keyboard's input reports to itself: a program may not read the keypad's
// keyboard interface.
InputReport NodeReportSource::next(std::chrono::milliseconds) {
    return InputReport{InputReport::Kind::Failed, {}, EACCES};
}
