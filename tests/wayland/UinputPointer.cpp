/*
 * Drives a pointer made through uinput. create opens /dev/uinput, declares a left button and X and
 * Y axes sized to the output, then sets up and creates the device. pointer writes move and button
 * events that the kernel hands on as from a real device, and the destructor removes the device.
 * create must succeed before pointer is used, since send writes to m_fd.
 */
#include "UinputPointer.h"

#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr const char* kUinputNode = "/dev/uinput";
// The USB ids of no real device.
constexpr __u16 kVendor = 0xffff;
constexpr __u16 kProduct = 0x0201;
// A button held or let go more briefly than a hand would is taken for a bounce by libinput.
constexpr unsigned long kButtonChangeMs = 40;

} // namespace

UinputPointer::~UinputPointer() {
    if (m_fd >= 0) {
        ::ioctl(m_fd, UI_DEV_DESTROY);
        ::close(m_fd);
    }
}

std::optional<QString> UinputPointer::create(const QString& name, QSize output) {
    // O_CLOEXEC keeps the descriptor out of the desktop's child processes.
    m_fd = ::open(kUinputNode, O_WRONLY | O_CLOEXEC);
    if (m_fd < 0) {
        return QStringLiteral("cannot open %1: %2").arg(kUinputNode, std::strerror(errno));
    }
    // The ioctls chain through made, so after the first failure none of the rest is tried and
    // errno still tells that failure.
    bool made =
        ::ioctl(m_fd, UI_SET_EVBIT, EV_KEY) == 0 && ::ioctl(m_fd, UI_SET_EVBIT, EV_ABS) == 0 &&
        ::ioctl(m_fd, UI_SET_EVBIT, EV_SYN) == 0 && ::ioctl(m_fd, UI_SET_KEYBIT, BTN_LEFT) == 0;
    // The range is the output's pixels, so that a position is the pixel it names.
    for (const auto& [axis, size] :
         {std::pair{ABS_X, output.width()}, std::pair{ABS_Y, output.height()}}) {
        uinput_abs_setup abs{};
        abs.code = static_cast<__u16>(axis);
        // A 1920-pixel-wide output gives X from 0 to 1919, the last pixel's index; the minimum
        // stays 0 from the zeroed struct.
        abs.absinfo.maximum = size - 1;
        made = made && ::ioctl(m_fd, UI_SET_ABSBIT, axis) == 0 &&
               ::ioctl(m_fd, UI_ABS_SETUP, &abs) == 0;
    }
    uinput_setup setup{};
    setup.id = {BUS_VIRTUAL, kVendor, kProduct, 1};
    // At most UINPUT_MAX_NAME_SIZE - 1 bytes go into the zeroed name, so a long name is cut and
    // still ends in a null.
    std::strncpy(setup.name, name.toUtf8().constData(), UINPUT_MAX_NAME_SIZE - 1);
    made = made && ::ioctl(m_fd, UI_DEV_SETUP, &setup) == 0 && ::ioctl(m_fd, UI_DEV_CREATE) == 0;
    if (!made) {
        const QString why =
            QStringLiteral("uinput refused the pointer: %1").arg(std::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        return why;
    }
    return std::nullopt;
}

void UinputPointer::pointer(QPoint pixel, bool leftButtonDown) {
    send(EV_ABS, ABS_X, pixel.x());
    send(EV_ABS, ABS_Y, pixel.y());
    send(EV_SYN, SYN_REPORT, 0);
    // The move is reported and synced first, so a press lands where the pointer now is; the pause
    // comes only before a change of button state.
    if (leftButtonDown != m_buttonDown) {
        QThread::msleep(kButtonChangeMs);
        send(EV_KEY, BTN_LEFT, leftButtonDown ? 1 : 0);
        send(EV_SYN, SYN_REPORT, 0);
        m_buttonDown = leftButtonDown;
    }
}

void UinputPointer::send(int type, int code, int value) {
    input_event event{};
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    if (::write(m_fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
        ADD_FAILURE() << "uinput took no event: " << std::strerror(errno);
    }
}
