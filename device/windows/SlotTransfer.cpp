#include "device/SlotTransfer.h"

// Windows keeps a keyboard's input reports to itself: a program cannot open the keypad's
// keyboard interface for reading.
InputReport NodeReportSource::next(std::chrono::milliseconds) {
    return InputReport{InputReport::Kind::Failed,
                       {},
                       QStringLiteral("Windows does not give programs a keyboard's input reports")};
}
