#pragma once

#include "device/DeviceIo.h"
#include "state/SharedState.h"

#include <cstdint>
#include <string>

// The one owner of the keypad's two handles, Hid_Handle and Write_Handle of the shared state.
// The search hands it the handles it opened on the keypad's node; release() is the only place
// they are closed. Everything that lets go of the keypad goes through it: the node gone
// (unplug), a failed write, the keypad window closing, the command-line tool ending, and the
// owner's own end. Not copyable: the state names one owner's handles.
class KeypadHandles {
public:
    // `state` and `io` outlive the owner.
    KeypadHandles(SharedState& state, DeviceIo& io) : m_state(state), m_io(io) {}
    ~KeypadHandles() { release(); }
    KeypadHandles(const KeypadHandles&) = delete;
    KeypadHandles& operator=(const KeypadHandles&) = delete;

    SharedState& state() const { return m_state; }
    DeviceIo& io() const { return m_io; }

    // Holds the keypad found at `devicePath`, whose device udev's events name `devpath` (may be
    // empty): `probe` becomes Hid_Handle, `writer` Write_Handle (kNoHandle when that open
    // failed; its error is kept) and `outputReportBytes` Out_Len. A keypad held before is
    // released first.
    void hold(const std::string& devicePath, const std::string& devpath, DeviceHandle probe,
              const OpenedNode& writer, std::uint32_t outputReportBytes);

    // Closes Hid_Handle and then Write_Handle, each only if it is open, marks both not open and
    // clears Dev_Found and Out_Len: no keypad is held any more. Nothing is reported.
    void release();

    // The node of the keypad held, and its device as udev's events name it; empty when none
    // is held (the device also when it could not be read).
    const std::string& devicePath() const { return m_devicePath; }
    const std::string& devpath() const { return m_devpath; }
    // errno of the read-write open that failed for the keypad held; 0 when Write_Handle is
    // open or nothing is held.
    int writeOpenError() const { return m_writeOpenError; }

private:
    void close(DeviceHandle& handle);

    SharedState& m_state;
    DeviceIo& m_io;
    std::string m_devicePath;
    std::string m_devpath;
    int m_writeOpenError = 0;
};
