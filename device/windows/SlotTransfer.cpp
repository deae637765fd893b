/*
 * Turns the key presses of the keypad's keyboard into boot-keyboard input reports on Windows.
 * KeyboardReports builds a RawInputKeyboardReports, which registers a hidden message-only window
 * for Raw Input from every keyboard, even while another process has the focus. Its next pumps that
 * window's messages until a WM_INPUT from the keypad's keyboard changes the set of held letters,
 * then returns a report that lists those letters. Keyboards are matched by upper-case instance ID,
 * and the result is cached per Raw Input handle. Only letter keys without an E0 or E1 prefix
 * count; all other keys are ignored.
 */
#include "device/SlotTransfer.h"

#include "device/BootKeyboard.h"
#include "device/windows/DeviceInstanceId.h"

#include <QString>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <optional>
#include <vector>

namespace {

// Registering this class again fails but leaves the earlier registration in place; the return is
// ignored, so each new source reuses the class.
constexpr wchar_t kWindowClass[] = L"padprog keypad keys";
// Page and usage select every keyboard, so Raw Input delivers them all and isTheKeyboard filters
// them.
constexpr USHORT kGenericDesktopPage = 0x01;
constexpr USHORT kKeyboardUsage = 0x06;
// The number of key slots in a boot report; take refuses a new key once this many are held.
constexpr std::size_t kHeldKeys = kBootKeyboardReportBytes - kBootKeyboardKeysOffset;

// The keys' scan codes (set 1, as Raw Input gives them) and their HID usages (page 0x07): the
// letters, which the acknowledgements are among.
struct ScanUsage {
    USHORT scanCode;
    std::uint8_t usage;
};
constexpr std::array<ScanUsage, 26> kLetterScanCodes{{
    {0x1E, 0x04}, {0x30, 0x05}, {0x2E, 0x06}, {0x20, 0x07}, {0x12, 0x08}, {0x21, 0x09},
    {0x22, 0x0A}, {0x23, 0x0B}, {0x17, 0x0C}, {0x24, 0x0D}, {0x25, 0x0E}, {0x26, 0x0F},
    {0x32, 0x10}, {0x31, 0x11}, {0x18, 0x12}, {0x19, 0x13}, {0x10, 0x14}, {0x13, 0x15},
    {0x1F, 0x16}, {0x14, 0x17}, {0x16, 0x18}, {0x2F, 0x19}, {0x11, 0x1A}, {0x2D, 0x1B},
    {0x15, 0x1C}, {0x2C, 0x1D},
}};

// E0/E1-prefixed keys share make codes with the letters in the table, so any prefix yields no
// usage; otherwise a make code found in the table gives its usage.
std::optional<std::uint8_t> UsageOfScanCode(const RAWKEYBOARD& key) {
    if ((key.Flags & (RI_KEY_E0 | RI_KEY_E1)) != 0) {
        return std::nullopt;
    }
    const auto* found =
        std::find_if(kLetterScanCodes.begin(), kLetterScanCodes.end(),
                     [&](const ScanUsage& letter) { return letter.scanCode == key.MakeCode; });
    return found != kLetterScanCodes.end() ? std::optional(found->usage) : std::nullopt;
}

// The device instance ID of a device path, upper-case: Raw Input names a keyboard by the path
// of its keyboard interface, the search by that of its HID interface; both are made of the
// instance ID.
std::wstring InstanceIdOfPath(std::wstring_view path) {
    // The constructor upper-cases m_keyboard as well, so the comparison does not depend on how
    // either path is cased.
    std::wstring id = DeviceInstanceIdOfPath(path);
    CharUpperBuffW(id.data(), static_cast<DWORD>(id.size()));
    return id;
}

// The key presses of one keyboard, as Raw Input gives them to a message-only window of the
// source's own, whose messages it fetches itself.
class RawInputKeyboardReports final : public InputReportSource {
public:
    // Failures are not thrown: a missing window or a refused registration leaves m_registered
    // false, and every next then returns Failed with EIO.
    explicit RawInputKeyboardReports(const HidInterface& keyboard)
        : m_keyboard(QString::fromStdString(keyboard.nodeName).toUpper().toStdWString()) {
        const HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = module;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass);
        // HWND_MESSAGE makes the window message-only: it is never shown and gets no broadcasts.
        m_window = CreateWindowExW(0, kWindowClass, kWindowClass, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, module, nullptr);
        // RIDEV_INPUTSINK delivers input while another window has the focus, and it needs a target
        // window, which is why m_window exists.
        RAWINPUTDEVICE keyboards{kGenericDesktopPage, kKeyboardUsage, RIDEV_INPUTSINK, m_window};
        m_registered =
            m_window != nullptr && RegisterRawInputDevices(&keyboards, 1, sizeof keyboards);
    }
    ~RawInputKeyboardReports() override {
        if (m_registered) {
            // Removal takes a null target, and it runs before the window is destroyed.
            RAWINPUTDEVICE keyboards{kGenericDesktopPage, kKeyboardUsage, RIDEV_REMOVE, nullptr};
            RegisterRawInputDevices(&keyboards, 1, sizeof keyboards);
        }
        if (m_window != nullptr) {
            DestroyWindow(m_window);
        }
    }
    // A copy would unregister Raw Input and destroy the same window a second time.
    RawInputKeyboardReports(const RawInputKeyboardReports&) = delete;
    RawInputKeyboardReports& operator=(const RawInputKeyboardReports&) = delete;

    // The deadline is fixed once, so messages that do not match never stretch the wait; a zero
    // timeout sweeps the pending messages once and then times out.
    InputReport next(std::chrono::milliseconds timeout) override {
        if (!m_registered) {
            return InputReport{InputReport::Kind::Failed, {}, EIO};
        }
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
        for (;;) {
            MSG message{};
            // Filtering on m_window leaves the thread's other windows' messages queued. Messages
            // not taken go to DefWindowProcW, which also cleans up unclaimed WM_INPUT.
            while (PeekMessageW(&message, m_window, 0, 0, PM_REMOVE)) {
                if (message.message == WM_INPUT &&
                    take(reinterpret_cast<HRAWINPUT>(message.lParam))) {
                    // The report lists the whole held set, not only the key that changed.
                    return InputReport{InputReport::Kind::Report, report(), 0};
                }
                DispatchMessageW(&message);
            }
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) {
                return InputReport{InputReport::Kind::TimedOut, {}, 0};
            }
            // The wait ends early when raw input is queued, and the loop then peeks again.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                      QS_RAWINPUT);
        }
    }

private:
    // Takes one key of Raw Input; true when it changed the keys the keypad's keyboard holds.
    bool take(HRAWINPUT input) {
        // The buffer is one RAWINPUT, which holds keyboard data; a call that fails (-1) discards
        // the message.
        RAWINPUT raw{};
        UINT size = sizeof raw;
        if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof raw.header) ==
                static_cast<UINT>(-1) ||
            raw.header.dwType != RIM_TYPEKEYBOARD || !isTheKeyboard(raw.header.hDevice)) {
            return false;
        }
        const std::optional<std::uint8_t> usage = UsageOfScanCode(raw.data.keyboard);
        if (!usage) {
            return false;
        }
        const auto held = std::find(m_held.begin(), m_held.end(), *usage);
        // A release of a key that is not held, such as one pressed before this source existed,
        // produces no report.
        if ((raw.data.keyboard.Flags & RI_KEY_BREAK) != 0) {
            if (held == m_held.end()) {
                return false;
            }
            m_held.erase(held);
            return true;
        }
        // Auto-repeat makes of a held key produce no report, and keys beyond kHeldKeys are
        // dropped.
        if (held != m_held.end() || m_held.size() == kHeldKeys) {
            return false;
        }
        m_held.push_back(*usage);
        return true;
    }

    // The device name is fetched once per handle: the first call reports its length in characters,
    // and the name is then cut at its terminator. A handle that cannot be named is cached as not
    // the keypad.
    bool isTheKeyboard(HANDLE device) {
        auto known = m_devices.find(device);
        if (known == m_devices.end()) {
            UINT length = 0;
            GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, nullptr, &length);
            std::wstring name(length, L'\0');
            const bool named = length > 0 && GetRawInputDeviceInfoW(device, RIDI_DEVICENAME,
                                                                    name.data(), &length) > 0;
            name.resize(std::wcslen(name.c_str()));
            known = m_devices.emplace(device, named && InstanceIdOfPath(name) == m_keyboard).first;
        }
        return known->second;
    }

    // The modifier bytes stay zero. The held keys follow in press order, and they always fit
    // because take caps them at kHeldKeys.
    std::vector<std::uint8_t> report() const {
        std::vector<std::uint8_t> bytes(kBootKeyboardReportBytes, 0);
        std::copy(m_held.begin(), m_held.end(), bytes.begin() + kBootKeyboardKeysOffset);
        return bytes;
    }

    std::wstring m_keyboard; // the keyboard's instance ID, upper-case
    HWND m_window = nullptr;
    bool m_registered = false;
    std::map<HANDLE, bool> m_devices; // whether each keyboard Raw Input named is the keypad's
    // Held letter usages in press order, never duplicated, at most kHeldKeys.
    std::vector<std::uint8_t> m_held;
};

} // namespace

// The DeviceHandle is not used; Raw Input reads no open handle.
std::unique_ptr<InputReportSource> KeyboardReports(const HidInterface& keyboard, DeviceHandle) {
    return std::make_unique<RawInputKeyboardReports>(keyboard);
}
