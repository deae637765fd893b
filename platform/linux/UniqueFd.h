#pragma once

#include <unistd.h>
#include <utility>

// The one owner of a POSIX file descriptor: closes it when the owner ends or is given another.
// Move-only; a moved-from or empty owner holds -1. close(2)'s result is not reported, except
// through closeNow(), for the callers to whom a failed close means lost data.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return isOpen(); }

    // Hands the descriptor to the caller, who closes it from now on.
    int release() { return std::exchange(m_fd, -1); }

    // Closes the descriptor held (if any) and holds `fd` instead.
    void reset(int fd = -1) {
        const int old = std::exchange(m_fd, fd);
        if (old >= 0) {
            ::close(old);
        }
    }

    // Closes now; false when close(2) failed (errno set), which for a written file can mean
    // that data did not reach the disk. True when nothing was open.
    bool closeNow() {
        const int old = release();
        return old < 0 || ::close(old) == 0;
    }

private:
    int m_fd = -1;
};
