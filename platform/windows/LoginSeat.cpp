#include "platform/LoginSeat.h"

// Windows opens a HID device to any logged-in user, remote ones too; it has no seats that
// device access would follow.
SeatStatus QueryLoginSeat(UserId) {
    return {SeatStatus::State::ActiveAtSeat,
            QStringLiteral("Windows gives the keypad to every logged-in user; it has no seats")};
}
