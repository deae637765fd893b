#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

// A pointing device made through the kernel's uinput: an absolute pointer with a left button,
// as a tablet of a virtual machine is, which udev and libinput take up like any mouse. Its
// positions are output pixels, mapped onto the whole of an output of the size it was made
// for. The device goes with the object.
class UinputPointer {
public:
    UinputPointer() = default;
    UinputPointer(const UinputPointer&) = delete;
    UinputPointer& operator=(const UinputPointer&) = delete;
    ~UinputPointer();

    // Makes the device, named `name`, for an output of `output` pixels. nullopt once it is
    // there; else why not (no /dev/uinput, or a refusal of the kernel's).
    std::optional<QString> create(const QString& name, QSize output);

    // Moves to `pixel`, then presses or releases the left button where that changes it, each
    // reported on its own.
    void pointer(QPoint pixel, bool leftButtonDown);

private:
    void send(int type, int code, int value);

    int m_fd = -1;
    bool m_buttonDown = false;
};
