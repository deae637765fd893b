#pragma once

#include <windows.h>

#include <utility>

// The one owner of a Windows handle (a file, a device): closes it when the owner ends or is
// given another. Move-only; an empty owner holds INVALID_HANDLE_VALUE.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        closeNow();
        m_handle = other.release();
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { closeNow(); }

    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

    // Hands the handle to the caller, who closes it from now on.
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

    // Closes now; false when CloseHandle failed (GetLastError set), which for a written file
    // can mean that data did not reach the disk. True when nothing was open.
    bool closeNow() {
        const HANDLE old = release();
        return old == INVALID_HANDLE_VALUE || old == nullptr || CloseHandle(old) != 0;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};
