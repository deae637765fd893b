// Windows' own parts, run under Wine: the file calls on wide paths, the slot folder's lock,
// the working directory, the HID interfaces and the keyboard's keys through Raw Input.

#include "device/BootKeyboard.h"
#include "device/KeypadInterfaces.h"
#include "device/KeypadSearch.h"
#include "device/SlotTransfer.h"
#include "keypad/WorkingDirectory.h"
#include "platform/Errors.h"
#include "platform/FileReplace.h"
#include "platform/FileReplaceOs.h"
#include "platform/FolderLock.h"
#include "platform/FolderLockOs.h"
#include "platform/RunTime.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <iostream>
#include <windows.h>

// Windows' headers define `interface` as a keyword of COM.
#undef interface

namespace {

using std::chrono::milliseconds;

// A folder whose name is no text in most ANSI code pages: only the wide calls reach it.
const QString kJapaneseFolder = QStringLiteral("スロット");

class WindowsFilesTest : public ::testing::Test {
protected:
    WindowsFilesTest() { EXPECT_TRUE(QDir(m_dir.path()).mkpath(kJapaneseFolder)); }
    QString inFolder(const QString& name) const {
        return m_dir.file(kJapaneseFolder + QLatin1Char('/') + name);
    }
    QStringList folderEntries() const {
        QStringList names;
        for (const QByteArray& name : FolderEntries(FilePath(m_dir.file(kJapaneseFolder)))) {
            names << QString::fromUtf8(name);
        }
        names.sort();
        return names;
    }

    ScopedWorkDir m_dir;
};

TEST_F(WindowsFilesTest, ReplacesAFileWholeThroughAFolderWithAJapaneseName) {
    const FilePath file(inFolder(QStringLiteral("KeyCode8.txt")));
    for (const QByteArray& content :
         {QByteArray("first\r\n"), QByteArray("second, longer\r\n"), QByteArray()}) {
        ReplaceFileContent(file, content);
        EXPECT_EQ(ReadFileContent(file), content);
        EXPECT_EQ(readFileBytes(file.text()), content);
        // The temporary file was renamed over the file: nothing else is left in the folder.
        EXPECT_EQ(folderEntries(), QStringList{"KeyCode8.txt"});
    }
}

// A folder where a file is named is refused by reading and replacing alike. (A read-only file
// cannot be shown refused here: Wine keeps Windows' read-only mark in the Unix permissions, which
// do not hold back root, as whom the tests may run.)
TEST_F(WindowsFilesTest, AFolderIsNoFileToReadOrReplace) {
    const QString folder = inFolder(QStringLiteral("LineBuf8.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        ReadFileContent(FilePath(folder));
        ADD_FAILURE() << "a folder was read";
    } catch (const FileOpenError& error) {
        EXPECT_TRUE(error.message().contains(NotRegularReason())) << error.what();
    }
    EXPECT_THROW(ReplaceFileContent(FilePath(folder), "1\r\n"), FileCreateError);
    EXPECT_EQ(folderEntries(), QStringList{"LineBuf8.txt"});
}

TEST_F(WindowsFilesTest, TellsWhatAPathNamesAndWhichFolderItIs) {
    const QString file = inFolder(QStringLiteral("KeyCode0.txt"));
    writeFileBytes(file, "");
    EXPECT_EQ(KindOfPath(FilePath(file), Links::Follow), PathKind::RegularFile);
    EXPECT_EQ(KindOfPath(FilePath(inFolder("none.txt")), Links::Follow), PathKind::Missing);
    EXPECT_EQ(KindOfPath(FilePath(m_dir.path()), Links::DoNotFollow), PathKind::Other);

    // Windows' names ignore case and take either separator: one folder, however named.
    const std::optional<FolderIdentity> folder =
        IdentifyFolder(FilePath(m_dir.file(kJapaneseFolder)));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(
        IdentifyFolder(FilePath(QDir::toNativeSeparators(m_dir.file(kJapaneseFolder)).toUpper())),
        folder);
    EXPECT_NE(IdentifyFolder(FilePath(m_dir.path())), folder);
    EXPECT_EQ(IdentifyFolder(FilePath(file)), std::nullopt);
}

TEST_F(WindowsFilesTest, TheWorkingDirectoryComposesPathsThatOpen) {
    ASSERT_TRUE(QDir::setCurrent(m_dir.file(kJapaneseFolder)));
    const AnsiString appPath = GetCurrentDir();
    EXPECT_EQ(QString::fromUtf8(appPath.c_str()),
              QDir::toNativeSeparators(m_dir.file(kJapaneseFolder)));
    writeFileBytes(inFolder(QStringLiteral("log/KeyCode3.txt")), "Esc\r\n");
    EXPECT_EQ(ReadFileContent(FilePathOf(appPath, "\\log\\KeyCode3.txt")), "Esc\r\n");
}

TEST_F(WindowsFilesTest, TheLockOfAFolderKeepsOtherHoldersOut) {
    const FilePath folder(m_dir.file(kJapaneseFolder));
    // Another process's handle of the lock: Windows' locks belong to the handle they were taken
    // through.
    std::optional<OpenedLockableFolder> other = OpenLockableFolder(folder);
    ASSERT_TRUE(other.has_value());
    {
        const FolderLock exclusive(folder, milliseconds(0));
        ASSERT_TRUE(exclusive.held());
        EXPECT_EQ(TryLockFolder(*other->handle, LockSharing::Shared), LockAttempt::Busy);
        EXPECT_EQ(TryLockFolder(*other->handle, LockSharing::Exclusive), LockAttempt::Busy);
    }
    {
        const FolderLock shared(folder, milliseconds(0), LockSharing::Shared);
        EXPECT_EQ(TryLockFolder(*other->handle, LockSharing::Shared), LockAttempt::Taken);
    }
    // The other holder keeps it shared: a writer waits for it, then gives up.
    EXPECT_THROW(FolderLock(folder, milliseconds(0)), FolderBusyError);
    other.reset();
    EXPECT_TRUE(FolderLock(folder, milliseconds(0)).held());
    // The lock's file is in the folder, hidden, and stays for the next lock.
    EXPECT_EQ(folderEntries(), QStringList{".padprog-lock"});
}

TEST(WindowsWorkingDirectory, IsPadprogInTheUsersLocalApplicationData) {
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    ASSERT_FALSE(localAppData.isEmpty());
    EXPECT_EQ(QDir::toNativeSeparators(UserWorkingDirectory()),
              QDir::toNativeSeparators(localAppData + QStringLiteral("/padprog")));
}

// Under Wine the HID interfaces are Wine's own virtual devices, if any: listed, and passed over.
TEST(WindowsHid, TheSearchListsTheInterfacesAndPassesOverThoseThatAreNotTheKeypad) {
    const std::vector<HidInterface> interfaces = ListHidInterfaces(HidRoots{});
    for (const HidInterface& interface : interfaces) {
        SCOPED_TRACE(interface.devicePath);
        EXPECT_FALSE(interface.nodeName.empty());
        EXPECT_EQ(NodeDevpath(HidRoots{}, interface.nodeName).empty(), false);
        EXPECT_FALSE(IsKeypadInterface(interface));
    }
    std::cout << interfaces.size() << " HID interfaces\n";
    EXPECT_EQ(FindKeypadInterface(interfaces), std::nullopt);

    SharedState state;
    SystemDeviceIo io;
    KeypadHandles keypad(state, io);
    std::optional<RefusedNode> refused;
    EXPECT_EQ(SearchKeypad(keypad, HidRoots{}, &refused), 0);
    EXPECT_EQ(state.Hid_Handle, kNoHandle);
    EXPECT_EQ(state.Write_Handle, kNoHandle);
    EXPECT_EQ(refused, std::nullopt);
}

// Raw Input hands padprog-cli the keys of the keypad's keyboard only: here Wine's own virtual
// keyboard stands for it, which the keys synthesized with keybd_event come from.
TEST(WindowsKeypadKeys, AreTheKeyboardsKeysAsBootKeyboardReports) {
    const std::vector<HidInterface> interfaces = ListHidInterfaces(HidRoots{});
    const auto keyboard =
        std::find_if(interfaces.begin(), interfaces.end(), [](const HidInterface& interface) {
            return interface.usagePage == kGenericDesktopPage && interface.usage == kKeyboardUsage;
        });
    ASSERT_NE(keyboard, interfaces.end()) << "Wine's virtual keyboard is not listed";
    HidInterface otherKeyboard = *keyboard;
    otherKeyboard.nodeName = "HID\\VID_FFFF&PID_0200&MI_00\\7&1A2B3C4D&0&0000";
    const std::unique_ptr<InputReportSource> keypadKeys = KeyboardReports(otherKeyboard, kNoHandle);
    const std::unique_ptr<InputReportSource> keys = KeyboardReports(*keyboard, kNoHandle);

    const auto type = [](BYTE key, DWORD flags) {
        keybd_event(key, static_cast<BYTE>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)), flags, 0);
    };
    type('B', 0);
    const InputReport down = keys->next(milliseconds(2000));
    ASSERT_EQ(down.kind, InputReport::Kind::Report);
    EXPECT_EQ(down.bytes, std::vector<std::uint8_t>({0, 0, kUsageKeyB, 0, 0, 0, 0, 0}));
    type('B', KEYEVENTF_KEYUP);
    const InputReport up = keys->next(milliseconds(2000));
    ASSERT_EQ(up.kind, InputReport::Kind::Report);
    EXPECT_EQ(up.bytes, std::vector<std::uint8_t>(kBootKeyboardReportBytes, 0));
    // Not the keypad's keyboard: passed over.
    EXPECT_EQ(keypadKeys->next(milliseconds(0)).kind, InputReport::Kind::TimedOut);
}

} // namespace
