#include "device/KeypadSearch.h"

#include "device/ReportDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kHidrawClassDir = "/class/hidraw/";
constexpr std::string_view kNodeNamePrefix = "hidraw";
constexpr std::size_t kMaxSysfsTextBytes = 4096;  // a sysfs text attribute fills one page
constexpr std::size_t kMaxDescriptorBytes = 4096; // the kernel's report descriptor limit
constexpr std::size_t kReadChunkBytes = 1024;
constexpr int kHexBase = 16;
constexpr std::uint32_t kMaxBcdDevice = 0xFFFF;
constexpr std::size_t kHidIdFields = 3; // bus:vendor:product
constexpr std::string_view kUsbSubsystem = "usb";
constexpr std::string_view kUsbDeviceType = "usb_device";

// Reads a whole file of at most `maxBytes`; nullopt when it cannot be read or is longer.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> content(std::in_place);
    char chunk[kReadChunkBytes];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0) {
            break;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || content->size() + static_cast<std::size_t>(count) > maxBytes) {
            content.reset();
            break;
        }
        content->append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

// The value of `key` in a uevent file ("KEY=value" lines).
std::optional<std::string> UeventValue(const std::string& ueventPath, std::string_view key) {
    const std::optional<std::string> text = ReadSmallFile(ueventPath, kMaxSysfsTextBytes);
    if (!text) {
        return std::nullopt;
    }
    std::string_view rest(*text);
    while (!rest.empty()) {
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// The whole of `text` as a hexadecimal number.
std::optional<std::uint32_t> ParseHex(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value, kHexBase);
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

std::string_view TrimLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string> ReadLink(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target) {
        return std::nullopt;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

std::optional<std::string> RealPath(const std::string& path) {
    const auto release = [](char* text) { std::free(text); };
    const std::unique_ptr<char, decltype(release)> resolved(::realpath(path.c_str(), nullptr),
                                                            release);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

bool IsUsbDevice(const std::string& deviceDir) {
    const std::optional<std::string> subsystem = ReadLink(deviceDir + "/subsystem");
    if (!subsystem) {
        return false;
    }
    const std::string_view subsystemName =
        std::string_view(*subsystem).substr(subsystem->rfind('/') + 1);
    return subsystemName == kUsbSubsystem &&
           UeventValue(deviceDir + "/uevent", "DEVTYPE") == kUsbDeviceType;
}

// bcdDevice of the nearest USB device above the HID device (not the root hub further up);
// 0 for a device that hangs below no USB device.
std::optional<std::uint32_t> ReadUsbVersion(const HidRoots& roots,
                                            const std::string& hidDeviceLink) {
    const std::optional<std::string> hidDevice = RealPath(hidDeviceLink);
    const std::optional<std::string> sysRoot = RealPath(roots.sysDir);
    if (!hidDevice || !sysRoot) {
        return std::nullopt;
    }
    const std::string below = *sysRoot == "/" ? *sysRoot : *sysRoot + "/";
    std::string dir = *hidDevice;
    for (;;) {
        dir.erase(dir.rfind('/'));
        if (!dir.starts_with(below) || dir.size() <= below.size()) {
            return 0;
        }
        if (IsUsbDevice(dir)) {
            const std::optional<std::string> bcd =
                ReadSmallFile(dir + "/bcdDevice", kMaxSysfsTextBytes);
            const std::optional<std::uint32_t> version =
                bcd ? ParseHex(TrimLineEnd(*bcd)) : std::nullopt;
            if (!version || *version > kMaxBcdDevice) {
                return std::nullopt;
            }
            return version;
        }
    }
}

struct HidAttributes {
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
};

// Vendor and product from HID_ID ("bus:vendor:product", hexadecimal) of the node's HID
// device, version from the USB device it hangs below.
std::optional<HidAttributes> ReadHidAttributes(const HidRoots& roots, const std::string& nodeDir) {
    const std::string hidDevice = nodeDir + "/device";
    const std::optional<std::string> hidId = UeventValue(hidDevice + "/uevent", "HID_ID");
    if (!hidId) {
        return std::nullopt;
    }
    const std::vector<std::string_view> fields = Split(*hidId, ':');
    if (fields.size() != kHidIdFields || !ParseHex(fields[0])) {
        return std::nullopt;
    }
    const auto vendor = ParseHex(fields[1]);
    const auto product = ParseHex(fields[2]);
    const auto version = ReadUsbVersion(roots, hidDevice);
    if (!vendor || !product || !version) {
        return std::nullopt;
    }
    return HidAttributes{*vendor, *product, *version};
}

struct HidrawNode {
    unsigned number = 0;
    std::string name;
};

std::optional<unsigned> NodeNumber(std::string_view name) {
    if (!name.starts_with(kNodeNamePrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(kNodeNamePrefix.size());
    unsigned number = 0;
    const auto [last, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (name.empty() || error != std::errc() || last != name.data() + name.size()) {
        return std::nullopt;
    }
    return number;
}

std::vector<HidrawNode> ListHidrawNodes(const HidRoots& roots) {
    std::vector<HidrawNode> nodes;
    const std::string classDir = roots.sysDir + std::string(kHidrawClassDir);
    const auto closeDir = [](DIR* dir) { ::closedir(dir); };
    const std::unique_ptr<DIR, decltype(closeDir)> dir(::opendir(classDir.c_str()), closeDir);
    if (!dir) {
        return nodes;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (const std::optional<unsigned> number = NodeNumber(entry->d_name)) {
            nodes.push_back(HidrawNode{*number, entry->d_name});
        }
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const HidrawNode& a, const HidrawNode& b) { return a.number < b.number; });
    return nodes;
}

// One top-level collection of a hidraw node: a member of the searched interface list.
struct HidInterface {
    std::string nodeDir;    // the node's directory in the hidraw class directory
    std::string devicePath; // the device node to open
    HidCollectionCaps caps;
};

// The first kMaxSearchedInterfaces interfaces in member-index order. A node whose report
// descriptor cannot be read or parsed offers no interface.
std::vector<HidInterface> ListInterfaces(const HidRoots& roots) {
    std::vector<HidInterface> interfaces;
    for (const HidrawNode& node : ListHidrawNodes(roots)) {
        const std::string nodeDir = roots.sysDir + std::string(kHidrawClassDir) + node.name;
        const std::optional<std::string> descriptor =
            ReadSmallFile(nodeDir + "/device/report_descriptor", kMaxDescriptorBytes);
        if (!descriptor) {
            continue;
        }
        const auto collections = ParseReportDescriptor(std::span(
            reinterpret_cast<const std::uint8_t*>(descriptor->data()), descriptor->size()));
        if (!collections) {
            continue;
        }
        const std::string devName = UeventValue(nodeDir + "/uevent", "DEVNAME").value_or(node.name);
        for (const HidCollectionCaps& caps : *collections) {
            if (interfaces.size() == kMaxSearchedInterfaces) {
                return interfaces;
            }
            interfaces.push_back(HidInterface{nodeDir, roots.devDir + "/" + devName, caps});
        }
    }
    return interfaces;
}

void CloseIfOpen(DeviceHandle& handle, DeviceIo& io) {
    if (handle != kNoHandle) {
        io.close(handle);
        handle = kNoHandle;
    }
}

} // namespace

std::uint8_t SearchKeypad(SharedState& state, const HidRoots& roots, DeviceIo& io) {
    for (const HidInterface& candidate : ListInterfaces(roots)) {
        state.Hid_Handle = io.open(candidate.devicePath, NodeAccess::WriteNonBlocking);
        state.Write_Handle = io.open(candidate.devicePath, NodeAccess::ReadWrite);
        if (state.Hid_Handle == kNoHandle) {
            CloseIfOpen(state.Write_Handle, io);
            continue;
        }
        if (const std::optional<HidAttributes> attributes =
                ReadHidAttributes(roots, candidate.nodeDir)) {
            const HidIdentity identity{attributes->vendor, attributes->product, attributes->version,
                                       candidate.caps.usage, candidate.caps.usagePage};
            if (identity == kKeypadIdentity) {
                state.Out_Len = candidate.caps.outputReportBytes;
                return 1;
            }
        }
        ReleaseKeypad(state, io);
    }
    return 0;
}

void ReleaseKeypad(SharedState& state, DeviceIo& io) {
    CloseIfOpen(state.Hid_Handle, io);
    CloseIfOpen(state.Write_Handle, io);
}
