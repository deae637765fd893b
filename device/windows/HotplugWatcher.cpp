/*
 * Watches HID interface arrivals and removals on Windows through a hidden message-only window that
 * is registered for HID-class device-interface notifications. Each WM_DEVICECHANGE reaches take()
 * through the window procedure, which turns the interface path into its instance ID and queues an
 * event. Callers either take the events when the event loop runs the callback that a Watch
 * installed, or pump the window's messages themselves in waitForEvents(). OpenHotplugWatcher
 * returns the watcher only when open() succeeded.
 */
#include "device/HotplugWatcher.h"

#include "device/HidInterfaces.h"
#include "device/windows/DeviceInstanceId.h"
#include "platform/ErrorDisplay.h"

#include <QString>
#include <windows.h>
// After windows.h, which they build on.
#include <dbt.h>
// mingw-w64's HID header declares its functions without C linkage for C++.
extern "C" {
#include <hidsdi.h>
}

#include <deque>
#include <string_view>

namespace {

// Serves as both the window class name and the window title.
constexpr wchar_t kWindowClass[] = L"padprog hotplug";

// Arrivals and removals of HID interfaces, as Windows sends them to a window that asked for
// them (RegisterDeviceNotificationW): a hidden message-only window of the watcher's own, whose
// messages the event loop delivers like every other window's and waitForEvents() fetches
// itself.
class DeviceNotificationWatcher final : public HotplugWatcher {
public:
    DeviceNotificationWatcher() = default;
    // Unregisters first, then destroys the window the notifications are sent to.
    ~DeviceNotificationWatcher() override {
        if (m_notification != nullptr) {
            UnregisterDeviceNotification(m_notification);
        }
        if (m_window != nullptr) {
            DestroyWindow(m_window);
        }
    }
    DeviceNotificationWatcher(const DeviceNotificationWatcher&) = delete;
    DeviceNotificationWatcher& operator=(const DeviceNotificationWatcher&) = delete;

    // Creates the window and asks for the notifications; the reason when that fails.
    std::optional<std::string> open() {
        const HINSTANCE module = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &DeviceNotificationWatcher::windowProcedure;
        windowClass.hInstance = module;
        windowClass.lpszClassName = kWindowClass;
        // A class already registered earlier in the process is reused.
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return failure("the notification window's class could not be registered");
        }
        // HWND_MESSAGE makes a message-only window, which is never shown.
        m_window = CreateWindowExW(0, kWindowClass, kWindowClass, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, module, nullptr);
        if (m_window == nullptr) {
            return failure("the notification window could not be created");
        }
        // The window procedure finds the watcher through this pointer; messages that arrive before
        // this line see null and go to DefWindowProcW.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        HidD_GetHidGuid(&filter.dbcc_classguid);
        m_notification =
            RegisterDeviceNotificationW(m_window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (m_notification == nullptr) {
            return failure("RegisterDeviceNotificationW failed");
        }
        return std::nullopt;
    }

    std::unique_ptr<HotplugWatch> watchFromEventLoop(std::function<void()> onEvents) override {
        return std::make_unique<Watch>(*this, std::move(onEvents));
    }

    std::vector<HotplugEvent> takeEvents() override {
        std::vector<HotplugEvent> events(m_events.begin(), m_events.end());
        m_events.clear();
        return events;
    }

    std::vector<HotplugEvent> waitForEvents(std::chrono::milliseconds timeout) override {
        // The deadline uses GetTickCount64, which does not wrap. A zero timeout dispatches the
        // pending messages once and returns.
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
        for (;;) {
            MSG message{};
            while (PeekMessageW(&message, m_window, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            const ULONGLONG now = GetTickCount64();
            // Returns as soon as any event is queued, so a call can end well before the timeout.
            if (!m_events.empty() || now >= deadline) {
                return takeEvents();
            }
            // Sleeps until a message arrives or the deadline passes; the loop then dispatches it.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now),
                                      QS_ALLINPUT);
        }
    }

    HotplugSource source() const override { return HotplugSource::DeviceNotification; }
    std::string description() const override { return "Windows' device notifications"; }

private:
    class Watch final : public HotplugWatch {
    public:
        // The watcher holds a single callback, which is set here and cleared when this Watch is
        // destroyed. The Watch must not outlive the watcher it refers to.
        Watch(DeviceNotificationWatcher& watcher, std::function<void()> onEvents)
            : m_watcher(watcher) {
            m_watcher.m_onEvents = std::move(onEvents);
        }
        ~Watch() override { m_watcher.m_onEvents = nullptr; }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        DeviceNotificationWatcher& m_watcher;
    };

    // Reads GetLastError at once, before any other call can change it.
    std::optional<std::string> failure(const char* what) const {
        const DWORD error = GetLastError();
        return std::string(what) + " (Windows error " + std::to_string(error) + ")";
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM kind, LPARAM data) {
        auto* watcher =
            reinterpret_cast<DeviceNotificationWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_DEVICECHANGE && watcher != nullptr) {
            watcher->take(kind, reinterpret_cast<const DEV_BROADCAST_HDR*>(data));
            return TRUE;
        }
        return DefWindowProcW(window, message, kind, data);
    }

    // Only arrivals and completed removals of device interfaces count; every other WM_DEVICECHANGE
    // kind is ignored.
    void take(WPARAM kind, const DEV_BROADCAST_HDR* header) {
        if ((kind != DBT_DEVICEARRIVAL && kind != DBT_DEVICEREMOVECOMPLETE) || header == nullptr ||
            header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
            return;
        }
        const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
        // dbcc_name is the interface path. Its instance ID names the node the same way
        // ListHidInterfaces' nodeName does, and NodeDevpath gives the upper-case form that events
        // are compared by.
        const std::string node =
            QString::fromStdWString(DeviceInstanceIdOfPath(device->dbcc_name)).toStdString();
        m_events.push_back(HotplugEvent{kind == DBT_DEVICEARRIVAL ? HotplugEvent::Kind::Added
                                                                  : HotplugEvent::Kind::Removed,
                                        node, NodeDevpath(HidRoots{}, node)});
        // The callback runs inside the window procedure, while waitForEvents or the event loop is
        // dispatching.
        if (m_onEvents) {
            DispatchGuarded(m_onEvents);
        }
    }

    HWND m_window = nullptr;
    HDEVNOTIFY m_notification = nullptr;
    std::deque<HotplugEvent> m_events;
    std::function<void()> m_onEvents;
};

} // namespace

// When whyNone is given, it receives open()'s reason. On failure the watcher is destroyed, which
// undoes whatever open() had already set up.
std::unique_ptr<HotplugWatcher> OpenHotplugWatcher(const HidRoots&, std::string* whyNone) {
    auto watcher = std::make_unique<DeviceNotificationWatcher>();
    if (const std::optional<std::string> failed = watcher->open()) {
        if (whyNone != nullptr) {
            *whyNone = *failed;
        }
        return nullptr;
    }
    return watcher;
}
