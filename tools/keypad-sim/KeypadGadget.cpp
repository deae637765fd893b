/*
 * Makes or adopts a configfs USB gadget with a keyboard and a programming HID function, binds it
 * to a device controller and finds each function's /dev node. The constructor checks for configfs,
 * then makes the tree only when it is absent, binds, and waits for both nodes. Any failure removes
 * what this object made. KeypadFunctions is the single list that make, the node lookup and remove
 * share, so function names and interface order agree across them. unplug and plugIn rewrite the
 * UDC attribute, and remove takes a made gadget apart innermost first.
 */
#include "tools/keypad-sim/KeypadGadget.h"

#include "device/BootKeyboard.h"
#include "device/KeypadSearch.h"
#include "device/ProgRecord.h"
#include "tools/hidfixture/HidFixtureTree.h"
#include "tools/keypad-sim/SimulatorCommon.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUdcClassDir = "/sys/class/udc";
constexpr const char* kEnglishStrings = "strings/0x409"; // US English
constexpr const char* kConfig = "configs/c.1";
constexpr const char* kSerialNumber = "0001";
constexpr const char* kConfigName = "Keypad";
constexpr int kMaxPowerMilliamps = 100;
// Written to bcdUSB, announcing USB 2.0.
constexpr std::uint16_t kUsb2 = 0x0200;
constexpr int kBootInterfaceSubclass = 1;
constexpr int kKeyboardProtocol = 1;
// FunctionNode retries every kNodePoll until kNodeWait has passed, about 500 tries.
constexpr auto kNodeWait = std::chrono::seconds(5);
constexpr auto kNodePoll = std::chrono::milliseconds(10);

// One HID function of the gadget.
struct HidFunction {
    const char* name; // below functions/, "hid.<instance>"
    int subclass;
    int protocol;
    std::size_t reportBytes;
    std::vector<std::uint8_t> reportDescriptor;
};

// In interface order: the keyboard first, as on the keypad.
std::array<HidFunction, 2> KeypadFunctions() {
    // The constructor relies on this order: index 0 is the keyboard, index 1 the programming
    // interface.
    return {{{"hid.keyboard", kBootInterfaceSubclass, kKeyboardProtocol, kBootKeyboardReportBytes,
              SampleDescriptors::bootKeyboard()},
             {"hid.programming", 0, 0, kReportWindowBytes, SampleDescriptors::keypad()}}};
}

// For example, 0x200 gives "0x0200". The buffer holds 7 characters plus the terminator.
std::string Hex4(unsigned value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%04x", value);
    return text.data();
}

// Opens without O_CREAT, so the attribute must already exist. The value goes in one write, and a
// short write counts as failure.
void WriteAttribute(const fs::path& file, const std::string& value) {
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    Require(fd.get() >= 0, "cannot open " + file.string());
    Require(::write(fd.get(), value.data(), value.size()) == static_cast<ssize_t>(value.size()),
            "cannot write " + file.string());
}

// Returns the first line without its newline. A file that cannot be read gives an empty string,
// which bind takes to mean unbound.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

void MakeDir(const fs::path& dir) {
    // An existing directory is accepted, so making into a partly built tree goes on.
    Require(::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST, "cannot make " + dir.string());
}

std::string FirstController() {
    std::error_code error;
    // Takes the first entry in directory order. A missing directory leaves the iterator at its end
    // (the error is held in `error`), so it falls through to the throw like an empty one.
    for (const fs::directory_entry& entry : fs::directory_iterator(kUdcClassDir, error)) {
        return entry.path().filename().string();
    }
    throw std::runtime_error(std::string("no USB device controller in ") + kUdcClassDir +
                             " (on a desktop, dummy_hcd makes a virtual one: modprobe dummy_hcd)");
}

// /dev/<name> of the character device `function` made, once it is there.
std::string FunctionNode(const fs::path& function) {
    const std::string numbers = ReadAttribute(function / "dev"); // "major:minor"
    const fs::path uevent = fs::path("/sys/dev/char") / numbers / "uevent";
    const auto deadline = SimClock::now() + kNodeWait;
    for (;;) {
        std::ifstream in(uevent);
        for (std::string line; std::getline(in, line);) {
            // For DEVNAME=hidg0 this gives /dev/hidg0. Other lines build a string too, but the
            // starts_with test discards them. The loop waits until the node file exists.
            const std::string node = "/dev/" + line.substr(line.find('=') + 1);
            if (line.starts_with("DEVNAME=") && fs::exists(node)) {
                return node;
            }
        }
        if (SimClock::now() > deadline) {
            throw std::runtime_error("no device node for " + function.string() + " (" + numbers +
                                     ")");
        }
        std::this_thread::sleep_for(kNodePoll);
    }
}

} // namespace

KeypadGadget::KeypadGadget(const std::string& gadgetsDir, std::uint16_t usbVersion,
                           const std::string& udc)
    : m_dir((fs::path(gadgetsDir) / kKeypadGadgetName).string()) {
    if (!fs::is_directory(gadgetsDir)) {
        throw std::runtime_error("no " + gadgetsDir +
                                 ": load libcomposite (modprobe libcomposite) and mount configfs "
                                 "(mount -t configfs none /sys/kernel/config)");
    }
    try {
        if (!fs::exists(m_dir)) {
            // Set before make, so a make that fails halfway still has its parts removed in the
            // catch. An adopted gadget keeps m_made false and is never touched by remove.
            m_made = true;
            make(usbVersion);
        }
        // Runs for an adopted gadget too; bind keeps any controller it is already bound to.
        bind(udc);
        const fs::path functions = fs::path(m_dir) / "functions";
        const auto functionList = KeypadFunctions();
        // Uses the names from KeypadFunctions, so an adopted gadget must have hid.keyboard and
        // hid.programming.
        m_keyboardNode = FunctionNode(functions / functionList[0].name);
        m_programmingNode = FunctionNode(functions / functionList[1].name);
    } catch (...) {
        remove();
        throw;
    }
}

KeypadGadget::~KeypadGadget() {
    // A no-op for an adopted gadget, or after remove has already run.
    remove();
}

void KeypadGadget::make(std::uint16_t usbVersion) {
    const fs::path gadget(m_dir);
    MakeDir(gadget);
    WriteAttribute(gadget / "idVendor", Hex4(kKeypadIdentity.vendor));
    WriteAttribute(gadget / "idProduct", Hex4(kKeypadIdentity.product));
    WriteAttribute(gadget / "bcdDevice", Hex4(usbVersion));
    WriteAttribute(gadget / "bcdUSB", Hex4(kUsb2));
    MakeDir(gadget / kEnglishStrings);
    WriteAttribute(gadget / kEnglishStrings / "manufacturer", kKeypadManufacturer);
    WriteAttribute(gadget / kEnglishStrings / "product", kKeypadProduct);
    WriteAttribute(gadget / kEnglishStrings / "serialnumber", kSerialNumber);
    MakeDir(gadget / kConfig);
    MakeDir(gadget / kConfig / kEnglishStrings);
    WriteAttribute(gadget / kConfig / kEnglishStrings / "configuration", kConfigName);
    WriteAttribute(gadget / kConfig / "MaxPower", std::to_string(kMaxPowerMilliamps));
    // Each function's attributes are written before it is linked into the configuration. The links
    // are made in list order, keyboard first.
    for (const HidFunction& function : KeypadFunctions()) {
        const fs::path dir = gadget / "functions" / function.name;
        MakeDir(dir);
        WriteAttribute(dir / "subclass", std::to_string(function.subclass));
        WriteAttribute(dir / "protocol", std::to_string(function.protocol));
        WriteAttribute(dir / "report_length", std::to_string(function.reportBytes));
        // The descriptor bytes are passed as raw bytes inside a std::string.
        WriteAttribute(dir / "report_desc", std::string(function.reportDescriptor.begin(),
                                                        function.reportDescriptor.end()));
        const fs::path link = gadget / kConfig / function.name;
        // The link target is the function's full configfs path.
        Require(::symlink(dir.c_str(), link.c_str()) == 0, "cannot link " + link.string());
    }
}

void KeypadGadget::bind(const std::string& udc) {
    const fs::path attribute = fs::path(m_dir) / "UDC";
    // A non-empty UDC means already bound: that controller is kept and nothing is written.
    m_udc = ReadAttribute(attribute);
    if (!m_udc.empty()) {
        return;
    }
    // m_udc is remembered so plugIn can bind to the same controller again.
    m_udc = udc.empty() ? FirstController() : udc;
    WriteAttribute(attribute, m_udc);
}

void KeypadGadget::unplug() {
    // Writing an empty line unbinds the gadget; m_udc is left unchanged for plugIn.
    WriteAttribute(fs::path(m_dir) / "UDC", "\n");
}

void KeypadGadget::plugIn() {
    WriteAttribute(fs::path(m_dir) / "UDC", m_udc);
}

void KeypadGadget::remove() noexcept {
    if (!m_made) {
        return;
    }
    const fs::path gadget(m_dir);
    std::error_code ignored;
    // Unbinds first. A failure is only reported, because remove is noexcept and the teardown still
    // proceeds.
    if (fs::exists(gadget / "UDC", ignored) && !ReadAttribute(gadget / "UDC").empty()) {
        try {
            WriteAttribute(gadget / "UDC", "\n");
        } catch (const std::exception& error) {
            Complain(error.what());
        }
    }
    // configfs takes its directories apart only with rmdir, innermost first.
    for (const HidFunction& function : KeypadFunctions()) {
        ::unlink((gadget / kConfig / function.name).c_str());
    }
    ::rmdir((gadget / kConfig / kEnglishStrings).c_str());
    ::rmdir((gadget / kConfig).c_str());
    // Functions go after the configuration whose links pointed at them.
    for (const HidFunction& function : KeypadFunctions()) {
        ::rmdir((gadget / "functions" / function.name).c_str());
    }
    ::rmdir((gadget / kEnglishStrings).c_str());
    ::rmdir(gadget.c_str());
    // Makes a later call return at once.
    m_made = false;
}
