#pragma once

#include "device/DeviceIo.h"
#include "tools/hidfixture/HidFixtureTree.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The real device access with a test's hand on it: it records every open, refuses the opens
// a test names with the error it names (as a node without permission would), and can cut
// every write one byte short or fail it with an error (as an unplugged keypad does).
class ScriptedDeviceIo final : public DeviceIo {
public:
    struct OpenCall {
        std::string path;
        NodeAccess access;
    };

    OpenedNode open(const std::string& path, NodeAccess access) override {
        m_opens.push_back(OpenCall{path, access});
        const auto refusal = m_refused.find({path, access});
        return refusal != m_refused.end() ? OpenedNode{kNoHandle, refusal->second}
                                          : m_system.open(path, access);
    }
    std::int64_t write(DeviceHandle handle, std::span<const std::uint8_t> bytes) override {
        ++m_writeCalls;
        if (m_writeError != 0) {
            errno = m_writeError;
            return -1;
        }
        return m_system.write(handle, m_shortWrites ? bytes.first(bytes.size() - 1) : bytes);
    }
    void close(DeviceHandle handle) override {
        m_closed.push_back(handle);
        m_system.close(handle);
    }

    void refuse(const std::string& path, NodeAccess access, int error = EACCES) {
        m_refused[{path, access}] = error;
    }
    void admit(const std::string& path, NodeAccess access) { m_refused.erase({path, access}); }
    void cutWritesShort() { m_shortWrites = true; }
    // Every write fails with `error` from now on; 0 lets them through again.
    void failWritesWith(int error) { m_writeError = error; }

    const std::vector<OpenCall>& opens() const { return m_opens; }
    const std::vector<DeviceHandle>& closed() const { return m_closed; }
    int writeCalls() const { return m_writeCalls; }

private:
    SystemDeviceIo m_system;
    std::map<std::pair<std::string, NodeAccess>, int> m_refused;
    bool m_shortWrites = false;
    int m_writeError = 0;
    int m_writeCalls = 0;
    std::vector<OpenCall> m_opens;
    std::vector<DeviceHandle> m_closed;
};

// Descriptors open in this process.
inline int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Bytes from hexadecimal text; blanks are ignored ("00 55 01").
inline std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (const char c : text) {
        if (c != ' ') {
            digits += c;
        }
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

// `bytes` repeated `times` times.
inline std::vector<std::uint8_t> Repeat(const std::vector<std::uint8_t>& bytes, int times) {
    std::vector<std::uint8_t> result;
    for (int i = 0; i < times; ++i) {
        result.insert(result.end(), bytes.begin(), bytes.end());
    }
    return result;
}

// Concatenation of byte sequences.
inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> result;
    for (const auto& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// A USB keyboard of another maker: a HID device that is not the keypad.
inline FixtureHidDevice OrdinaryKeyboard() {
    FixtureHidDevice device;
    device.vendor = 0x046D;
    device.product = 0xC31C;
    device.reportDescriptor = SampleDescriptors::bootKeyboard();
    return device;
}
