// padprog-cli doctor: checks what programming the keypad needs, one line per check, and says
// what to do about each problem.

#include "cli/Commands.h"

#include "device/AccessNotice.h"
#include "device/KeypadAccessRules.h"
#include "device/KeypadInterfaces.h"
#include "device/KeypadSearch.h"
#include "device/NodePermissions.h"
#include "keypad/WorkingDirectory.h"
#include "platform/Utf8View.h"
#include "storage/SlotContent.h"

#include <QDir>
#include <cstring>

namespace {

// Used only to count the files reported: with n slots in use, the line says 3n slot files.
constexpr int kSlotFilesPerSlot = 3;
// Hex prints four hex digits after "0x", as in the example line above InterfaceText.
constexpr int kHexDigits = 4;

// How report prints a line; only Problem can set the exit status.
enum class Severity { Ok, Warning, Problem };

// Writes the check lines and keeps the exit status: that of the first problem.
class Checks {
public:
    explicit Checks(QTextStream& out) : m_out(out) {}

    void ok(const QString& text) { line(QStringLiteral("ok      "), text); }
    void warning(const QString& text) { line(QStringLiteral("warning "), text); }
    // Every problem is printed, but only the first one's status is kept. For example, no keypad
    // (3) followed by bad slot files (6) gives exit status 3. Any permission problem marks
    // refused, even when it is not the first.
    void problem(const QString& text, int status) {
        line(QStringLiteral("problem "), text);
        if (m_status == kExitOk) {
            m_status = status;
        }
        m_refused = m_refused || status == kExitNoPermission;
    }
    // `status` matters only for Problem; callers pass kExitOk for lines that can never be
    // problems.
    void report(Severity severity, const QString& text, int status) {
        if (severity == Severity::Problem) {
            problem(text, status);
        } else if (severity == Severity::Warning) {
            warning(text);
        } else {
            ok(text);
        }
    }
    int status() const { return m_status; }
    // Whether any problem so far was a refused permission, whichever came first.
    bool refused() const { return m_refused; }

private:
    // Each label is eight characters wide, so the texts of all check lines start in the same
    // column.
    void line(const QString& label, const QString& text) { m_out << label << text << '\n'; }

    QTextStream& m_out;
    int m_status = kExitOk;
    bool m_refused = false;
};

QString Hex(std::uint32_t value) {
    return QStringLiteral("0x") + IntToHex(value, kHexDigits);
}

// Buses other than kHidBusUsb are shown by number, as "bus " followed by Hex.
QString BusName(std::uint16_t bus) {
    return bus == kHidBusUsb ? QStringLiteral("USB") : QStringLiteral("bus ") + Hex(bus);
}

// "hidraw1 (/dev/hidraw1): USB, vendor 0xFFFF product 0x0200 version 0x0101, collection
// 0x000C/0x0001".
QString InterfaceText(const HidInterface& interface) {
    return QStringLiteral("%1 (%2): %3, vendor %4 product %5 version %6, collection %7/%8")
        .arg(QString::fromStdString(interface.nodeName),
             QString::fromStdString(interface.devicePath), BusName(interface.bus),
             Hex(interface.vendor), Hex(interface.product), Hex(interface.version),
             Hex(interface.usagePage), Hex(interface.usage));
}

// The wording of the open messages. The return after the switch covers a value outside the
// enumerators.
QString OpenPurpose(NodeAccess access) {
    switch (access) {
    case NodeAccess::WriteNonBlocking:
        return QStringLiteral("writing");
    case NodeAccess::ReadWrite:
        return QStringLiteral("reading and writing");
    case NodeAccess::ReadNonBlocking:
        return QStringLiteral("reading");
    }
    return {};
}

// The keyboard is searched only when a keypad was found, so it stays empty without one.
struct KeypadFound {
    std::optional<HidInterface> keypad;
    std::optional<HidInterface> keyboard;
};

// Lists every HID interface below system.roots and picks the keypad and its keyboard interface.
// Each interface with the keypad's IDs gets one line; those without them are not shown. At most
// one problem, with kExitNoKeypad, ends the check.
KeypadFound CheckInterfaces(const CliSystem& system, Checks& checks) {
    const std::vector<HidInterface> interfaces = ListHidInterfaces(system.roots);
    KeypadFound found{FindKeypadInterface(interfaces), std::nullopt};
    if (found.keypad) {
        found.keyboard = FindKeyboardInterface(interfaces, *found.keypad);
    }
    bool anyIds = false;
    for (const HidInterface& interface : interfaces) {
        if (!HasKeypadIds(interface)) {
            continue;
        }
        anyIds = true;
        // Interfaces are matched by index, not by path, against the ones found.
        if (found.keypad && interface.index == found.keypad->index) {
            checks.ok(QStringLiteral("keypad interface %1: the programming interface")
                          .arg(InterfaceText(interface)));
        } else if (found.keyboard && interface.index == found.keyboard->index) {
            checks.ok(
                QStringLiteral(
                    "keypad interface %1: the keyboard interface, which sends the acknowledgements")
                    .arg(InterfaceText(interface)));
        } else if (IsKeypadInterface(interface)) {
            checks.warning(
                QStringLiteral("keypad interface %1: another keypad, or one the search does not "
                               "reach (it looks at the first %2 HID interfaces)")
                    .arg(InterfaceText(interface))
                    .arg(kMaxSearchedInterfaces));
        } else {
            checks.ok(
                QStringLiteral("keypad interface %1: not used").arg(InterfaceText(interface)));
        }
    }
    // The three problems exclude each other, and the first that fits is reported: no interface
    // with the IDs, none that is the keypad, or no keyboard interface.
    if (!anyIds) {
        const HidListing listing = DescribeHidListing(system.roots);
        checks.problem(QStringLiteral("no keypad among the %1 HID interfaces in %2: plug the "
                                      "keypad in (%3)")
                           .arg(interfaces.size())
                           .arg(QString::fromStdString(listing.place),
                                QString::fromStdString(listing.keypadSeenBy)),
                       kExitNoKeypad);
    } else if (!found.keypad) {
        checks.problem(
            QStringLiteral("none of these is the keypad padprog programs: a USB device ffff:0200 "
                           "of version %1 with a Consumer Control collection (%2/%3)")
                .arg(Hex(kKeypadIdentity.version), Hex(kKeypadIdentity.usagePage),
                     Hex(kKeypadIdentity.usage)),
            kExitNoKeypad);
    } else if (!found.keyboard) {
        checks.problem(
            QStringLiteral("the keypad has no keyboard interface (a boot keyboard on the same USB "
                           "device), so padprog-cli cannot read its acknowledgements"),
            kExitNoKeypad);
    }
    return found;
}

// "crw-rw---- root:root, no ACL entry for you", "crw-rw----+ root:root, the ACL gives you rw-".
QString DescribeNodePermissions(const NodePermissions& permissions) {
    if (!permissions.exists) {
        return QStringLiteral("no such node");
    }
    if (!permissions.summary.isEmpty()) {
        return permissions.summary;
    }
    const QString acl = permissions.aclForUser ? QStringLiteral("the ACL gives you ") +
                                                     PermissionText(*permissions.aclForUser)
                                               : QStringLiteral("no ACL entry for you");
    return QStringLiteral("%1 %2:%3, %4")
        .arg(permissions.mode, permissions.owner, permissions.group, acl);
}

// Opens the node as padprog does and closes it again.
void CheckOpen(const HidInterface& interface, std::initializer_list<NodeAccess> accesses,
               const CliSystem& system, Checks& checks) {
    // The permissions are read once, before any open, so each message shows the node's state at
    // that moment.
    const QString path = QString::fromStdString(interface.devicePath);
    const QString permissions =
        DescribeNodePermissions(ReadNodePermissions(interface.devicePath, system.user));
    // The accesses are tried in order, and each handle that opens is closed at once. The first
    // failure reports one problem and ends the check, so the keypad's read-write open is not tried
    // when the non-blocking write open already fails.
    for (const NodeAccess access : accesses) {
        const OpenedNode opened = system.io->open(interface.devicePath, access);
        if (opened.handle != kNoHandle) {
            system.io->close(opened.handle);
            continue;
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(opened.error));
        // A refused permission gives kExitNoPermission, which also marks the checks as refused.
        // Any other failure gives kExitFailure, with a hint when the node is busy.
        if (opened.failure() == OpenFailure::Permission) {
            checks.problem(QStringLiteral("%1: you may not open it for %2: %3 (%4)")
                               .arg(path, OpenPurpose(access), reason, permissions),
                           kExitNoPermission);
        } else {
            checks.problem(QStringLiteral("%1: it does not open for %2: %3%4")
                               .arg(path, OpenPurpose(access), reason,
                                    opened.failure() == OpenFailure::Busy
                                        ? QStringLiteral(" (another program holds it)")
                                        : QString()),
                           kExitFailure);
        }
        return;
    }
    // The ok line names the last access tried, which callers list last as the widest; the accesses
    // must not be empty.
    checks.ok(QStringLiteral("%1: you may open it for %2 (%3)")
                  .arg(path, OpenPurpose(*std::prev(accesses.end())), permissions));
}

// One line per finding. A rule that runs too late gets the advice to renumber it below 73; with no
// rule, the text gives the rule line, its file and the reload command.
QString AccessRuleText(const KeypadAccessRuleFinding& finding) {
    switch (finding.kind) {
    case KeypadAccessRuleFinding::Kind::Gives:
        return QStringLiteral("udev rule: %1").arg(finding.rule);
    case KeypadAccessRuleFinding::Kind::TooLate:
        return QStringLiteral("udev rule: %1 runs after %2, too late for uaccess; give it a "
                              "number below 73")
            .arg(finding.rule, finding.seatRules);
    case KeypadAccessRuleFinding::Kind::None:
        return QStringLiteral(
                   "udev rule: none gives the keypad to the user at the seat in %1%2; save this "
                   "line as /etc/udev/rules.d/%3: %4 , then run %5 and replug the keypad")
            .arg(finding.readFolders.join(QStringLiteral(", ")),
                 finding.unread.isEmpty() ? QString()
                                          : QStringLiteral(" (%1 is not read by udev)")
                                                .arg(finding.unread.join(QStringLiteral(", "))),
                 fromUtf8View(kUdevRuleFile), fromUtf8View(kUdevRuleLine),
                 fromUtf8View(kUdevReloadCommand));
    }
    return {};
}

void CheckAccessRules(const CliSystem& system, bool refused, Checks& checks) {
    // A finding that is not sound is a problem only when an open was already refused for
    // permission; otherwise it is a warning. Its status, kExitNoPermission, counts only as a
    // problem.
    const Severity unsound = refused ? Severity::Problem : Severity::Warning;
    for (const KeypadAccessRuleFinding& finding : CheckKeypadAccessRules(system.systemRoot)) {
        checks.report(finding.sound() ? Severity::Ok : unsound, AccessRuleText(finding),
                      kExitNoPermission);
    }
}

// Only inactive or absent seat sessions can escalate, and like the rules they escalate only when
// an open was refused. An unknown seat is always just a warning.
void CheckSeat(const CliSystem& system, bool refused, Checks& checks) {
    const SeatStatus seat = system.seat();
    switch (seat.state) {
    case SeatStatus::State::ActiveAtSeat:
        checks.ok(QStringLiteral("seat: ") + seat.detail);
        return;
    case SeatStatus::State::Unknown:
        checks.warning(QStringLiteral("seat: cannot tell whether you are logged in at a seat (%1)")
                           .arg(seat.detail));
        return;
    case SeatStatus::State::InactiveAtSeat:
    case SeatStatus::State::NotAtSeat:
        break;
    }
    checks.report(
        refused ? Severity::Problem : Severity::Warning,
        QStringLiteral(
            "seat: %1; the udev rule gives the keypad only to the user of the active session at "
            "the machine's own screen, not to a remote (ssh) one: log in there")
            .arg(seat.detail),
        kExitNoPermission);
}

void CheckWorkingDirectory(const CommandLine& line, const CliSystem& system, Checks& checks) {
    // The path is made absolute so the messages name the directory the slots are read from.
    const QString workDir = QDir(WorkDirOf(line, system)).absolutePath();
    if (!HoldsSlotFolder(workDir)) {
        checks.problem(
            QStringLiteral("working directory %1: it holds no log folder; "
                           "the padprog command prepares it (or name another with --dir)")
                .arg(workDir),
            kExitBadSlotFiles);
        return;
    }
    const AnsiString appPath = AppPathOf(workDir);
    const QString place = QStringLiteral("working directory %1: ").arg(workDir);
    // Taking the folder locks it and first completes or removes a save that was cut short. The
    // slots below are read while it is held; a failure there ends the check with its own status.
    const HeldSlotFolder folder(appPath);
    if (folder.failed()) {
        checks.problem(place + folder.failure(), folder.failureStatus());
        return;
    }
    for (const HeldSlotFolder::Note& note : folder.notes()) {
        // Notes are never problems, so their status is kExitOk.
        checks.report(note.warning ? Severity::Warning : Severity::Ok, place + note.text, kExitOk);
    }
    // The window program's Program saves first, which the record refuses.
    if (const QString& record = folder.recovery().refusedRecord; !record.isEmpty()) {
        // A refused record is a problem, but the slot files are still checked after it.
        checks.problem(place + record, kExitFailure);
    }
    const QList<int> inUse = SlotsInUse();
    // Counts the files of every slot in use, for example 3 slots give 9 files.
    const qsizetype fileCount = inUse.size() * kSlotFilesPerSlot;
    QStringList withProblems;
    QStringList lagging;
    bool allRead = true;
    for (const int slot : inUse) {
        const SlotContent content = ReadSlotContent(appPath, slot);
        // Every slot is read even after one fails, so the slots with problems and the slots not
        // yet on the keypad are both collected.
        allRead = allRead && content.readable();
        if (!content.problems.isEmpty()) {
            withProblems << QString::number(slot);
        }
        // The unconfirmed list was read under the same lock as the slots.
        if (folder.unconfirmed().contains(slot)) {
            lagging << QString::number(slot);
        }
    }
    // Only when a slot could not be read are its files tried one by one, to count them.
    const QStringList unreadable = allRead ? QStringList() : UnreadableSlotFiles(appPath, inUse);
    // Unreadable files end the check, so neither the "read" line nor the unconfirmed warning
    // appears then.
    if (!unreadable.isEmpty()) {
        checks.problem(QStringLiteral("working directory %1: %2 of %3 slot files cannot be read, "
                                      "first: %4; the padprog command creates missing ones empty")
                           .arg(workDir)
                           .arg(unreadable.size())
                           .arg(fileCount)
                           .arg(unreadable.first()),
                       kExitBadSlotFiles);
        return;
    }
    const QString read = place + QStringLiteral("%1 slot files read").arg(fileCount);
    if (withProblems.isEmpty()) {
        checks.ok(read);
    } else {
        // Problems inside files that could be read are only a warning here; the slots are named so
        // list can show why.
        checks.warning(read + QStringLiteral("; the files of slot %1 have problems (padprog-cli "
                                             "list shows them)")
                                  .arg(withProblems.join(QStringLiteral(", "))));
    }
    if (!lagging.isEmpty()) {
        checks.warning(place + QStringLiteral("%1 slot(s) saved but not on the keypad yet (%2); "
                                              "\"padprog-cli program --unconfirmed\" sends them")
                                   .arg(lagging.size())
                                   .arg(lagging.join(QStringLiteral(", "))));
    }
}

// The display matters only to padprog's window, so it never changes the exit status.
void CheckDisplay(const CliSystem& system, Checks& checks) {
    const DisplayStatus display = system.display();
    if (display.reachable) {
        checks.ok(QStringLiteral("display: %1 is reachable").arg(display.detail));
    } else {
        checks.warning(
            QStringLiteral(
                "display: %1; padprog's window needs a desktop session (padprog-cli needs none)")
                .arg(display.detail));
    }
}

// Whether padprog learns of a keypad plugged in or pulled out at once, and from where.
void CheckHotplug(const CliSystem& system, Checks& checks) {
    std::string whyNone;
    // openHotplug leaves the reason in whyNone when it returns no watcher. The watcher is only
    // probed and is dropped when the check returns.
    const std::unique_ptr<HotplugWatcher> watcher = system.openHotplug(system.roots, &whyNone);
    if (!watcher) {
        checks.warning(QStringLiteral("hotplug events: none (%1); padprog finds a keypad plugged "
                                      "in at its next search, within 5 s")
                           .arg(QString::fromStdString(whyNone)));
        return;
    }
    checks.ok(QStringLiteral("hotplug events: from %1; padprog finds the keypad the moment it "
                             "is plugged in")
                  .arg(QString::fromStdString(watcher->description())));
}

} // namespace

// Runs every check even after a problem, so one run shows all of them; the exit status is that of
// the first problem.
int RunDoctor(const CommandLine& line, CliSystem& system) {
    Checks checks(*system.out);
    const KeypadFound found = CheckInterfaces(system, checks);
    // Programming writes to the keypad and reads its acknowledgements from the keyboard interface.
    // Each node is opened only if it was found.
    if (found.keypad) {
        CheckOpen(*found.keypad, {NodeAccess::WriteNonBlocking, NodeAccess::ReadWrite}, system,
                  checks);
    }
    if (found.keyboard) {
        CheckOpen(*found.keyboard, {NodeAccess::ReadNonBlocking}, system, checks);
    }
    // Read after the open checks and before the rule and seat checks, so those escalate only for a
    // permission refused on opening, not for one they report themselves.
    const bool refused = checks.refused();
    CheckAccessRules(system, refused, checks);
    CheckSeat(system, refused, checks);
    CheckWorkingDirectory(line, system, checks);
    CheckDisplay(system, checks);
    CheckHotplug(system, checks);
    *system.out << (checks.status() == kExitOk
                        ? QStringLiteral("padprog can program the keypad.\n")
                        : QStringLiteral(
                              "padprog cannot program the keypad yet: see the problems above.\n"));
    return checks.status();
}
