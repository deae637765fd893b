/*
 * Lists HID collections by reading sysfs below the given roots. Nodes are taken from the hidraw
 * class folder in numeric order. For each one, the uevent gives HID_ID and the report descriptor
 * is parsed, and each collection it yields becomes a HidInterface, up to maxInterfaces.
 * ReadUsbOwner climbs from the node's device link to its USB interface and device, and records
 * that folder and its bcdDevice. NodeDevpath gives a node's path relative to the sysfs root. File
 * contents are read into fixed buffers, and a node without a parseable descriptor is skipped.
 */
#include "device/HidInterfaces.h"

#include "device/ReportDescriptor.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view kHidrawClassDir = "/class/hidraw/";
constexpr std::string_view kNodeNamePrefix = "hidraw";
// A sysfs text attribute fills at most one page; a report descriptor is at most as long.
constexpr std::size_t kMaxSysfsFileBytes = 4096;
// Bus and bcdDevice values are 16-bit: a larger parsed value is refused instead of being narrowed.
constexpr int kHexBase = 16;
constexpr std::uint32_t kMaxBcdDevice = 0xFFFF;
constexpr std::uint32_t kMaxBusType = 0xFFFF;
constexpr std::string_view kUsbSubsystem = "usb";
constexpr std::string_view kUsbInterfaceType = "usb_interface";
constexpr std::string_view kUsbDeviceType = "usb_device";

// Room for one sysfs file and one byte more, which shows a file that is too long.
using SysfsBuffer = std::array<char, kMaxSysfsFileBytes + 1>;

// Reads the file at `path` (relative to the directory `dirFd`, or AT_FDCWD) with one read
// call, as sysfs hands out an attribute whole; nullopt when it cannot be read or is longer
// than kMaxSysfsFileBytes. The text lives in `buffer`.
std::optional<std::string_view> ReadSysfsFile(int dirFd, const std::string& path,
                                              SysfsBuffer& buffer) {
    const UniqueFd fd(::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    ssize_t count;
    do {
        count = ::read(fd.get(), buffer.data(), buffer.size());
    } while (count < 0 && errno == EINTR);
    // The buffer holds one byte more than the limit, so a file of 4096 bytes is accepted, while a
    // longer one fills all 4097 bytes and is refused.
    if (count < 0 || static_cast<std::size_t>(count) == buffer.size()) {
        return std::nullopt;
    }
    return std::string_view(buffer.data(), static_cast<std::size_t>(count));
}

// The value of `key` in uevent text ("KEY=value" lines).
std::optional<std::string_view> UeventValue(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        // A last line without a newline ends at the text's size. The clamped remove_prefix then
        // empties the text, which ends the loop.
        const std::size_t lineEnd = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(std::min(lineEnd + 1, text.size()));
        // The '=' test right after the key stops a key from matching a longer one it is a prefix
        // of. HID does not match a HID_ID line, and "KEY=" yields an empty value.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return line.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

// Whether the uevent file at `path` gives `key` the value `value`.
bool UeventFileHas(const std::string& path, std::string_view key, std::string_view value) {
    SysfsBuffer buffer;
    const std::optional<std::string_view> text = ReadSysfsFile(AT_FDCWD, path, buffer);
    // A missing key yields nullopt, which never equals `value`.
    return text && UeventValue(*text, key) == value;
}

// The whole of `text` as a hexadecimal number.
std::optional<std::uint32_t> ParseHex(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value, kHexBase);
    // last != end refuses any trailing text, including a newline, so callers must trim first. A
    // value beyond 32 bits fails with result_out_of_range.
    if (text.empty() || error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

std::string_view TrimLineEnd(std::string_view text) {
    // bcdDevice ends in a newline, which would otherwise make ParseHex fail.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

struct HidId {
    std::uint16_t bus = 0;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
};

// HID_ID: "bus:vendor:product", hexadecimal.
std::optional<HidId> ParseHidId(std::string_view text) {
    // "0003:0000FFFF:00000200" splits into bus 3, vendor 0xFFFF and product 0x200. A third colon
    // stays in the product text, which ParseHex then refuses.
    const std::size_t first = text.find(':');
    const std::size_t second = text.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto bus = ParseHex(text.substr(0, first));
    const auto vendor = ParseHex(text.substr(first + 1, second - first - 1));
    const auto product = ParseHex(text.substr(second + 1));
    if (!bus || *bus > kMaxBusType || !vendor || !product) {
        return std::nullopt;
    }
    return HidId{static_cast<std::uint16_t>(*bus), *vendor, *product};
}

std::string_view LastPathPart(std::string_view path) {
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

std::optional<std::string> RealPath(const std::string& path) {
    // realpath with a null buffer allocates its result with malloc, hence free as the deleter.
    const auto release = [](char* text) { std::free(text); };
    const std::unique_ptr<char, decltype(release)> resolved(::realpath(path.c_str(), nullptr),
                                                            release);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

// Whether the device directory `dir` is a USB device of the type `devType` (usb_interface,
// usb_device).
bool IsUsbDeviceOfType(const std::string& dir, std::string_view devType) {
    char target[PATH_MAX];
    const std::string subsystemLink = dir + "/subsystem";
    // readlink does not terminate its text. A result that fills the buffer may be cut off, so it
    // is refused. The link's last part names the subsystem: ../../bus/usb gives usb.
    const ssize_t length = ::readlink(subsystemLink.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof target ||
        LastPathPart(std::string_view(target, static_cast<std::size_t>(length))) != kUsbSubsystem) {
        return false;
    }
    return UeventFileHas(dir + "/uevent", "DEVTYPE", devType);
}

std::string ParentDir(std::string_view dir) {
    // "/sys" gives an empty parent, which ReadUsbOwner takes as no USB device.
    return std::string(dir.substr(0, dir.rfind('/')));
}

std::optional<unsigned> NodeNumber(std::string_view name) {
    // Only hidraw followed by decimal digits counts: hidraw12 gives 12, while hidraw alone or
    // hidraw1a is refused.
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

struct HidrawNode {
    unsigned number = 0;
    std::string name;
};

// The hidraw class directory, open for listing and for reading the files below it by
// relative paths (which spares the kernel walking the roots again for every file).
class ClassDir {
public:
    // A failed opendir leaves m_dir null. nodes() then returns none, so ListHidInterfaces never
    // reaches fd().
    explicit ClassDir(const std::string& path) : m_dir(::opendir(path.c_str())) {}
    ~ClassDir() {
        if (m_dir != nullptr) {
            ::closedir(m_dir);
        }
    }
    // A copy would close the same stream twice.
    ClassDir(const ClassDir&) = delete;
    ClassDir& operator=(const ClassDir&) = delete;

    int fd() const { return ::dirfd(m_dir); }

    // The hidraw nodes in numeric order, as the directory lists them now; none when it cannot
    // be read.
    std::vector<HidrawNode> nodes() const {
        std::vector<HidrawNode> nodes;
        if (m_dir == nullptr) {
            return nodes;
        }
        ::rewinddir(m_dir); // the stream is shared: each listing starts at the first entry
        while (const dirent* entry = ::readdir(m_dir)) {
            if (const std::optional<unsigned> number = NodeNumber(entry->d_name)) {
                nodes.push_back(HidrawNode{*number, entry->d_name});
            }
        }
        // readdir's order is arbitrary. Sorting by number puts hidraw2 before hidraw10, where a
        // sort by name would not.
        std::sort(nodes.begin(), nodes.end(),
                  [](const HidrawNode& a, const HidrawNode& b) { return a.number < b.number; });
        return nodes;
    }

private:
    DIR* m_dir;
};

std::string HidDeviceDir(const HidRoots& roots, const std::string& nodeName) {
    // The node's device link leads to its HID device, whose sysfs parents ReadUsbOwner resolves.
    return roots.sysDir + std::string(kHidrawClassDir) + nodeName + "/device";
}

} // namespace

std::vector<HidInterface> ListHidInterfaces(const HidRoots& roots, std::size_t maxInterfaces,
                                            UsbOwner owner) {
    std::vector<HidInterface> interfaces;
    const ClassDir classDir(roots.sysDir + std::string(kHidrawClassDir));
    // One buffer serves the uevent and then the descriptor. The uevent's views are used up before
    // the descriptor read overwrites them.
    SysfsBuffer buffer;
    const std::vector<HidrawNode> nodes = classDir.nodes();
    interfaces.reserve(std::min(nodes.size(), maxInterfaces)); // mostly one collection a node
    for (const HidrawNode& node : nodes) {
        if (interfaces.size() >= maxInterfaces) {
            break;
        }
        const std::string hidDevice = node.name + "/device";
        HidInterface common;
        // A missing or malformed HID_ID leaves bus, vendor and product at zero. The node is still
        // listed if its descriptor parses.
        if (const auto uevent = ReadSysfsFile(classDir.fd(), hidDevice + "/uevent", buffer)) {
            const auto hidIdText = UeventValue(*uevent, "HID_ID");
            if (const auto hidId = hidIdText ? ParseHidId(*hidIdText) : std::nullopt) {
                common.bus = hidId->bus;
                common.vendor = hidId->vendor;
                common.product = hidId->product;
            }
        }
        const auto descriptor =
            ReadSysfsFile(classDir.fd(), hidDevice + "/report_descriptor", buffer);
        // The descriptor's bytes are viewed as unsigned in place, without a copy.
        const auto collections =
            descriptor ? ParseReportDescriptor(
                             std::span(reinterpret_cast<const std::uint8_t*>(descriptor->data()),
                                       descriptor->size()))
                       : std::nullopt;
        if (!collections) {
            continue;
        }
        common.nodeName = node.name;
        common.devicePath = roots.devDir + "/" + node.name;
        // The node's collections share its USB device.
        if (owner == UsbOwner::Read) {
            // Resolved once per node and copied into each of its collections' entries.
            ReadUsbOwner(roots, common);
        }
        // The cap can cut a node's collections short. With maxInterfaces 3 and two nodes of two
        // collections each, the result holds both of the first node's and the first of the
        // second's.
        for (std::size_t i = 0; i < collections->size() && interfaces.size() < maxInterfaces; ++i) {
            const HidCollectionCaps& caps = (*collections)[i];
            HidInterface& interface = interfaces.emplace_back(common);
            // index counts across the whole result, collection only within the node. In the
            // example above, the second node's first collection has index 2 and collection 0.
            interface.index = interfaces.size() - 1;
            interface.collection = i;
            interface.usagePage = caps.usagePage;
            interface.usage = caps.usage;
            interface.outputReportBytes = caps.outputReportBytes;
            interface.inputReportBytes = caps.inputReportBytes;
        }
    }
    return interfaces;
}

void ReadUsbOwner(const HidRoots& roots, HidInterface& interface) {
    // Cleared first, so a failed lookup never leaves values from an earlier call.
    interface.version = 0;
    interface.usbDeviceDir.clear();
    if (interface.bus != kHidBusUsb) {
        return;
    }
    const std::optional<std::string> hidDevice = RealPath(HidDeviceDir(roots, interface.nodeName));
    if (!hidDevice) {
        return;
    }
    // The HID device's parent must be a usb_interface and its grandparent a usb_device; otherwise
    // nothing is recorded.
    const std::string usbInterface = ParentDir(*hidDevice);
    const std::string usbDevice = ParentDir(usbInterface);
    if (usbDevice.empty() || !IsUsbDeviceOfType(usbInterface, kUsbInterfaceType) ||
        !IsUsbDeviceOfType(usbDevice, kUsbDeviceType)) {
        return;
    }
    interface.usbDeviceDir = usbDevice;
    SysfsBuffer buffer;
    const auto bcd = ReadSysfsFile(AT_FDCWD, usbDevice + "/bcdDevice", buffer);
    // A missing, malformed or oversized bcdDevice leaves version at 0 while usbDeviceDir stays
    // set.
    const auto version = bcd ? ParseHex(TrimLineEnd(*bcd)) : std::nullopt;
    if (version && *version <= kMaxBcdDevice) {
        interface.version = *version;
    }
}

std::string NodeDevpath(const HidRoots& roots, const std::string& nodeName) {
    const std::optional<std::string> sysRoot = RealPath(roots.sysDir);
    const std::optional<std::string> nodeDir =
        RealPath(roots.sysDir + std::string(kHidrawClassDir) + nodeName);
    // Both paths are resolved, so a sysDir reached through a link still prefixes the node's path.
    // The added slash keeps /sysx from passing as below /sys. Root /sys and node
    // /sys/devices/x/hidraw0 give /devices/x/hidraw0; an empty result means unknown.
    if (!sysRoot || !nodeDir || !nodeDir->starts_with(*sysRoot + "/")) {
        return {};
    }
    return nodeDir->substr(sysRoot->size());
}

HidListing DescribeHidListing(const HidRoots& roots) {
    // Pairs the hidraw class folder with the ids lsusb shows for the keypad.
    return {roots.sysDir + "/class/hidraw", "lsusb lists it as ffff:0200"};
}
