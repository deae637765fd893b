// The keypad search as the program runs it, against the real /sys and /dev paths, which
// umockdev's preload library (umockdev-wrapper) redirects into an emulated device tree.

#include "tools/hidfixture/HidFixtureTree.h"

#include "device/HidInterfaces.h"
#include "device/HotplugWatcher.h"
#include "device/KeypadLink.h"
#include "device/KeypadSearch.h"
#include "device/ProgRecord.h"
#include "device/linux/HotplugSources.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <umockdev.h>

namespace {

constexpr std::uint32_t kKeypadReportBytes = 33;
// umockdev hands an event to the monitor at once; the wait only bounds a failure.
constexpr std::chrono::seconds kEventDeadline{10};

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// A hidraw node with its HID device, USB interface and USB device, in umockdev's device
// description format, shaped as the kernel lays them out. The node is a plain file holding
// one byte, so that reports written to it can be read back.
std::string UsbHidDevice(unsigned number, const std::string& usbPort, const std::string& hidName,
                         const std::string& hidId, const std::string& bcdDevice,
                         const std::vector<std::uint8_t>& descriptor) {
    const std::string usbDevice = "/devices/pci0000:00/0000:00:14.0/usb1/" + usbPort;
    const std::string usbInterface = usbDevice + "/" + usbPort + ":1.0";
    const std::string hidDevice = usbInterface + "/" + hidName;
    const std::string node = "hidraw" + std::to_string(number);
    return "P: " + hidDevice + "/hidraw/" + node + "\nN: " + node + "=00\nE: DEVNAME=/dev/" + node +
           "\nE: SUBSYSTEM=hidraw\nA: dev=243:" + std::to_string(number) + "\nL: device=../../../" +
           hidName + "\n\n" + "P: " + hidDevice + "\nE: HID_ID=" + hidId +
           "\nE: SUBSYSTEM=hid\nH: report_descriptor=" + HexText(descriptor) + "\n\n" +
           "P: " + usbInterface + "\nE: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\n\n" +
           "P: " + usbDevice +
           "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nA: bcdDevice=" + bcdDevice + "\n\n";
}

// GLib's objects and strings, freed however the test ends (an assertion returns early).
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Testbed = std::unique_ptr<UMockdevTestbed, GObjectUnref>;

class NoTransferWindow final : public TransferWindow {
public:
    void showStatusAsSimplePanel() override {}
    void setStatusText(const QString&) override {}
    void clearAcknowledgementBox() override {}
    bool acknowledgementBoxReceivesKeys() const override { return true; }
    void showKeypadProblem(const KeypadProblem&) override {}
    void showNothingSent(std::uint8_t) override {}
};

bool UnderUmockdev() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::string(preload).find("umockdev") != std::string::npos;
}

// A boot keyboard as hidraw0 and the keypad as hidraw1, on their own USB ports.
const char* const kKeypadSysfsDir =
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:FFFF:0200.0002/hidraw/hidraw1";

void AddKeyboardAndKeypad(UMockdevTestbed* testbed) {
    const std::string devices =
        UsbHidDevice(0, "1-3", "0003:046D:C31C.0001", "0003:0000046D:0000C31C", "6400",
                     SampleDescriptors::bootKeyboard()) +
        UsbHidDevice(1, "1-2", "0003:FFFF:0200.0002", "0003:0000FFFF:00000200", "0101",
                     SampleDescriptors::keypad());
    GError* error = nullptr;
    const bool added = umockdev_testbed_add_from_string(testbed, devices.c_str(), &error);
    const std::unique_ptr<GError, GErrorFree> failure(error);
    ASSERT_TRUE(added) << (failure ? failure->message : "");
}

TEST(UmockdevSearch, FindsKeypadAtTheRealPathsAndWritesToIt) {
    if (!UnderUmockdev()) {
        GTEST_SKIP() << "run this program under umockdev-wrapper";
    }
    const Testbed testbed(umockdev_testbed_new());
    ASSERT_NO_FATAL_FAILURE(AddKeyboardAndKeypad(testbed.get()));
    ::unsetenv("HID_SYSROOT");

    SharedState state;
    SystemDeviceIo io;
    NoTransferWindow window;
    KeypadLink link{state, HidRootsFromEnvironment(), io, window};
    for (int tick = 0; tick < 3; ++tick) {
        link.tick();
    }
    ASSERT_EQ(state.Dev_Found, 1);
    EXPECT_EQ(state.Out_Len, kKeypadReportBytes);

    BuildProgRecord({"2,04"}, 2, state.Prog_Record);
    link.requestTransfer();
    link.tick();
    link.release();

    const std::unique_ptr<gchar, GFree> root(umockdev_testbed_get_root_dir(testbed.get()));
    std::ifstream node(std::string(root.get()) + "/dev/hidraw1", std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(node),
                                            std::istreambuf_iterator<char>()};
    EXPECT_EQ(written,
              BuildOutputReport(state.Prog_Record, ReportWindow::First, kKeypadReportBytes));
}

// udev's event of a node names it by the devpath that a search gives the node it meets, so
// that the record of the nodes udev has finished with is asked with the right key.
TEST(UmockdevSearch, UdevsEventsNameANodeAsTheSearchDoes) {
    if (!UnderUmockdev()) {
        GTEST_SKIP() << "run this program under umockdev-wrapper";
    }
    const Testbed testbed(umockdev_testbed_new());
    ASSERT_NO_FATAL_FAILURE(AddKeyboardAndKeypad(testbed.get()));
    const std::unique_ptr<gchar, GFree> root(umockdev_testbed_get_root_dir(testbed.get()));
    const std::string udevControl = std::string(root.get()) + "/control";
    std::ofstream{udevControl};
    std::string whyNone;
    const std::unique_ptr<HotplugWatcher> watcher =
        OpenHotplugWatcher(HidRootsUnder(""), udevControl, &whyNone);
    ASSERT_TRUE(watcher) << whyNone;
    ASSERT_EQ(watcher->source(), HotplugSource::Udev) << watcher->description();

    umockdev_testbed_uevent(testbed.get(), kKeypadSysfsDir, "add");
    const std::vector<HotplugEvent> events = watcher->waitForEvents(kEventDeadline);
    const std::string devpath = std::string(kKeypadSysfsDir).substr(std::strlen("/sys"));
    EXPECT_EQ(events, (std::vector<HotplugEvent>{{HotplugEvent::Kind::Added, "hidraw1", devpath}}));
    EXPECT_EQ(NodeDevpath(HidRootsUnder(""), "hidraw1"), devpath);
}

} // namespace
