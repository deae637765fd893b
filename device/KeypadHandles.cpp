/*
 * Places the keypad's probe and write handles in the shared state and closes them again, keeping
 * the node path, devpath and write-open error with them until release() clears everything.
 */
#include "device/KeypadHandles.h"

void KeypadHandles::hold(const std::string& devicePath, const std::string& devpath,
                         DeviceHandle probe, const OpenedNode& writer,
                         std::uint32_t outputReportBytes) {
    release();
    m_state.Hid_Handle = probe;
    m_state.Write_Handle = writer.handle;
    m_state.Out_Len = outputReportBytes;
    m_devicePath = devicePath;
    m_devpath = devpath;
    m_writeOpenError = writer.error;
}

void KeypadHandles::release() {
    close(m_state.Hid_Handle);
    close(m_state.Write_Handle);
    m_state.Dev_Found = 0;
    m_state.Out_Len = 0;
    m_devicePath.clear();
    m_devpath.clear();
    m_writeOpenError = 0;
}

void KeypadHandles::close(DeviceHandle& handle) {
    // kNoHandle marks a closed slot, so a second release(), such as the destructor's, closes
    // nothing twice.
    if (handle != kNoHandle) {
        m_io.close(handle);
        handle = kNoHandle;
    }
}
