#include "device/HidInterfaces.h"

#include "platform/windows/UniqueHandle.h"
#include "platform/windows/WideText.h"

#include <QString>
#include <windows.h>
// After windows.h, which they build on.
#include <cfgmgr32.h>
// mingw-w64's HID header declares its functions without C linkage for C++.
extern "C" {
#include <hidsdi.h>
}
#include <setupapi.h>

#include <memory>
#include <optional>
#include <vector>

// Windows' headers define `interface` as a keyword of COM.
#undef interface

namespace {

// The fixed part of SP_DEVICE_INTERFACE_DETAIL_DATA_W, its cbSize: 8 in a 64-bit process,
// where the structure is aligned to its DWORD (6 in a 32-bit one, where SetupAPI packs it).
constexpr DWORD kDetailHeaderBytes = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
static_assert(sizeof(void*) != 8 || kDetailHeaderBytes == 8);

constexpr wchar_t kUsbEnumerator[] = L"USB\\";
constexpr const wchar_t* kBluetoothEnumerators[] = {L"BTHENUM\\", L"BTHLEDEVICE\\"};
constexpr wchar_t kUsbInterfaceMark[] = L"&MI_";
constexpr wchar_t kCollectionMark[] = L"&COL";
constexpr std::uint16_t kHidBusBluetooth = 0x0005;
constexpr int kDecimalBase = 10;

struct DestroyInfoList {
    void operator()(HDEVINFO set) const { SetupDiDestroyDeviceInfoList(set); }
};
using DeviceInfoSet = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, DestroyInfoList>;

std::wstring Upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::string Utf8(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// The device instance ID of the device node `node` ("HID\VID_FFFF&PID_0200&MI_00\7&1A2B&0&0000").
std::optional<std::wstring> InstanceIdOf(DEVINST node) {
    ULONG length = 0;
    if (CM_Get_Device_ID_Size(&length, node, 0) != CR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring id(length + 1, L'\0');
    if (CM_Get_Device_IDW(node, id.data(), static_cast<ULONG>(id.size()), 0) != CR_SUCCESS) {
        return std::nullopt;
    }
    id.resize(length);
    return id;
}

// What the device nodes above a HID device tell: the bus, and the USB device that owns it (the
// first ancestor that is a USB device, not one of its interfaces, "&MI_").
struct Ancestry {
    std::uint16_t bus = 0;
    std::wstring usbDevice;
};

Ancestry AncestryOf(DEVINST hidDevice) {
    Ancestry found;
    DEVINST node = hidDevice;
    DEVINST parent = 0;
    while (CM_Get_Parent(&parent, node, 0) == CR_SUCCESS) {
        node = parent;
        const std::optional<std::wstring> id = InstanceIdOf(node);
        if (!id) {
            break;
        }
        const std::wstring upper = Upper(*id);
        if (upper.starts_with(kUsbEnumerator)) {
            found.bus = kHidBusUsb;
            if (upper.find(kUsbInterfaceMark) == std::wstring::npos) {
                found.usbDevice = upper;
                break;
            }
        }
        for (const wchar_t* bluetooth : kBluetoothEnumerators) {
            if (upper.starts_with(bluetooth)) {
                found.bus = kHidBusBluetooth;
            }
        }
    }
    return found;
}

// The collection's place from the instance ID's "&COL02" (counted from 1 there); 0 for a
// device of one collection.
std::size_t CollectionOf(const std::wstring& instanceId) {
    const std::wstring upper = Upper(instanceId);
    const std::size_t mark = upper.find(kCollectionMark);
    if (mark == std::wstring::npos) {
        return 0;
    }
    const std::size_t number =
        std::wcstoul(upper.c_str() + mark + std::size(kCollectionMark) - 1, nullptr, kDecimalBase);
    return number > 0 ? number - 1 : 0;
}

// The device path of the interface, and its device node, read as the search does: once for the
// size, which is expected to fail, and once into a buffer of that size.
struct InterfaceDetail {
    std::wstring path;
    DEVINST device = 0;
};

std::optional<InterfaceDetail> DetailOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data) {
    DWORD size = 0;
    if (SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr) ||
        size < kDetailHeaderBytes) {
        return std::nullopt;
    }
    std::vector<DWORD> buffer((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = kDetailHeaderBytes;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, &device)) {
        return std::nullopt;
    }
    return InterfaceDetail{detail->DevicePath, device.DevInst};
}

// Reads the identity of the interface at `path` through a handle that asks for no access, which
// Windows gives also for keyboards and mice it keeps to itself; nullopt when the interface
// cannot be opened or queried, or its capabilities are not HIDP_STATUS_SUCCESS.
std::optional<HidInterface> QueryInterface(const std::wstring& path) {
    const UniqueHandle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle.isOpen()) {
        return std::nullopt;
    }
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetAttributes(handle.get(), &attributes) ||
        !HidD_GetPreparsedData(handle.get(), &preparsed)) {
        return std::nullopt;
    }
    HIDP_CAPS caps{};
    const NTSTATUS status = HidP_GetCaps(preparsed, &caps);
    HidD_FreePreparsedData(preparsed);
    if (status != HIDP_STATUS_SUCCESS) {
        return std::nullopt;
    }
    HidInterface interface;
    interface.vendor = attributes.VendorID;
    interface.product = attributes.ProductID;
    interface.version = attributes.VersionNumber;
    interface.usagePage = caps.UsagePage;
    interface.usage = caps.Usage;
    interface.outputReportBytes = caps.OutputReportByteLength;
    interface.inputReportBytes = caps.InputReportByteLength;
    return interface;
}

std::optional<HidInterface> InterfaceOf(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, DWORD index,
                                        UsbOwner owner) {
    const std::optional<InterfaceDetail> detail = DetailOf(set, data);
    if (!detail) {
        return std::nullopt;
    }
    std::optional<HidInterface> interface = QueryInterface(detail->path);
    const std::optional<std::wstring> instanceId = InstanceIdOf(detail->device);
    if (!interface || !instanceId) {
        return std::nullopt;
    }
    interface->index = index;
    interface->nodeName = Utf8(*instanceId);
    interface->devicePath = Utf8(detail->path);
    interface->collection = CollectionOf(*instanceId);
    const Ancestry ancestry = AncestryOf(detail->device);
    interface->bus = ancestry.bus;
    if (owner == UsbOwner::Read) {
        interface->usbDeviceDir = Utf8(ancestry.usbDevice);
    }
    return interface;
}

} // namespace

std::vector<HidInterface> ListHidInterfaces(const HidRoots&, std::size_t maxInterfaces,
                                            UsbOwner owner) {
    std::vector<HidInterface> interfaces;
    GUID hidClass{};
    HidD_GetHidGuid(&hidClass);
    const DeviceInfoSet set(
        SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (set.get() == INVALID_HANDLE_VALUE) {
        return interfaces;
    }
    // Member indexes in order; an index whose interface cannot be read is passed over.
    for (DWORD index = 0; index < maxInterfaces; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set.get(), nullptr, &hidClass, index, &data)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) {
                break;
            }
            continue;
        }
        if (std::optional<HidInterface> interface = InterfaceOf(set.get(), data, index, owner)) {
            interfaces.push_back(std::move(*interface));
        }
    }
    return interfaces;
}

void ReadUsbOwner(const HidRoots&, HidInterface& interface) {
    std::wstring instanceId = QString::fromStdString(interface.nodeName).toStdWString();
    DEVINST device = 0;
    if (CM_Locate_DevNodeW(&device, instanceId.data(), CM_LOCATE_DEVNODE_NORMAL) == CR_SUCCESS) {
        interface.usbDeviceDir = Utf8(AncestryOf(device).usbDevice);
    }
}

// Windows' events name an interface by its device path, which is made of the device's
// instance ID; both are compared without case.
std::string NodeDevpath(const HidRoots&, const std::string& nodeName) {
    return Utf8(Upper(QString::fromStdString(nodeName).toStdWString()));
}

HidListing DescribeHidListing(const HidRoots&) {
    return {"Windows' HID class", "Device Manager lists it as HID\\VID_FFFF&PID_0200"};
}
