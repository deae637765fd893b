#include "storage/SlotJournal.h"
#include "platform/linux/UniqueFd.h"
#include "storage/SlotFiles.h"
#include "storage/UnconfirmedSlots.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

const QByteArray kOldKeyCode = "a\r\nb\r\n";
const QByteArray kOldKeyNum = "0,04\r\n0,05\r\n";
const QByteArray kOldLineBuf = "1\r\n1\r\n";
const QByteArray kNewKeyCode = "q\r\n";
const QByteArray kNewKeyNum = "0,20\r\n";
const QByteArray kNewLineBuf = "1\r\n";

// Stands for the process ending at a step of a save: thrown from the step hook.
struct Stopped {};

class SlotJournalTest : public ::testing::Test {
protected:
    SlotJournalTest() { m_dir.writeSlot(8, kOldKeyCode, kOldKeyNum, kOldLineBuf); }

    AnsiString appPath() const { return m_dir.path().toStdString(); }
    QByteArray slotFile(const QString& name) const { return readFileBytes(m_dir.slotFile(name)); }
    QStringList namesIn(const QString& folder) const {
        return QDir(m_dir.file(folder))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The slot files of slot 8 hold the old or the new macro, whole.
    QString slot8() const {
        const QByteArray files[] = {slotFile("KeyCode8.txt"), slotFile("KeyNum8.txt"),
                                    slotFile("LineBuf8.txt")};
        if (files[0] == kOldKeyCode && files[1] == kOldKeyNum && files[2] == kOldLineBuf) {
            return "old";
        }
        if (files[0] == kNewKeyCode && files[1] == kNewKeyNum && files[2] == kNewLineBuf) {
            return "new";
        }
        return "mixed";
    }
    void save() const {
        TStrings keyCode, keyNum, lineBuf;
        keyCode.Assign({"q"});
        keyNum.Assign({"0,20"});
        lineBuf.Assign({"1"});
        WriteSlot(appPath(), 8, keyCode, keyNum, lineBuf);
    }
    // Whether a program other than this one could take the slot folder's lock now.
    bool lockFree() const {
        const UniqueFd folder(open(QFile::encodeName(m_dir.file("log")), O_RDONLY | O_DIRECTORY));
        return flock(folder.get(), LOCK_EX | LOCK_NB) == 0;
    }

    PreparedWorkDir m_dir;
};

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A whole recovery record, as a save writes one: the header, the slot, a line per file (its
// temporary file and the file it replaces, percent-encoded, and the new content's size and
// hash), `extra` lines, and the hash of all before it.
QByteArray intentRecord(int slot, const QList<std::pair<QByteArray, QByteArray>>& files,
                        const QByteArray& content, const QByteArray& extra = {}) {
    QByteArray text = "padprog-intent 1\nslot " + QByteArray::number(slot) + '\n';
    for (const auto& [temporary, target] : files) {
        text += "file " + temporary.toPercentEncoding() + ' ' + target.toPercentEncoding() + ' ' +
                QByteArray::number(content.size()) + ' ' + sha256(content) + '\n';
    }
    text += extra;
    return text + "end " + sha256(text) + '\n';
}

// Every entry below `root` with its content (a folder as such, a symbolic link as its target),
// links not followed.
std::map<QString, QByteArray> everythingBelow(const QString& root) {
    std::map<QString, QByteArray> entries;
    QDirIterator found(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QFileInfo entry(found.next());
        entries[entry.filePath()] = entry.isSymLink() ? "link to " + entry.symLinkTarget().toUtf8()
                                    : entry.isDir()   ? QByteArray("folder")
                                                      : readFileBytes(entry.filePath());
    }
    return entries;
}

} // namespace

// A save replaces the slot, marks it unconfirmed and leaves nothing else behind; no other
// program may take the slot folder at any of its steps.
TEST_F(SlotJournalTest, ASaveReplacesTheSlotWholeAndMarksIt) {
    const QStringList before = namesIn("log");
    int steps = 0;
    bool lockedThroughout = true;
    {
        const ScopedStepHook hook([&](std::string_view) {
            ++steps;
            lockedThroughout = lockedThroughout && !lockFree();
        });
        save();
    }
    EXPECT_TRUE(lockedThroughout);
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(lockFree());
    EXPECT_EQ(slot8(), "new");
    EXPECT_EQ(namesIn("log"), before);
    EXPECT_EQ(UnconfirmedSlots(appPath()), QList<int>{8});
}

// A save stopped before its renames, with the record of its intent written: recovery
// completes it when its new files are whole and undoes it when one is not.
TEST_F(SlotJournalTest, RecoveryCompletesOnlyASaveWhoseNewFilesAreWhole) {
    const QStringList before = namesIn("log");
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        m_dir.writeSlot(8, kOldKeyCode, kOldKeyNum, kOldLineBuf);
        ASSERT_NO_THROW(ConfirmSlot(appPath(), 8));
        int renames = 0;
        {
            // Stops at the first rename of the slot files, after the mark's own rename.
            const ScopedStepHook hook([&](std::string_view step) {
                if (step == "rename" && ++renames == 2) {
                    throw Stopped{};
                }
            });
            EXPECT_THROW(save(), Stopped);
        }
        ASSERT_EQ(slot8(), "old");
        ASSERT_EQ(namesIn("log").size(), before.size() + 4)
            << namesIn("log").join(' ').toStdString();
        if (damaged) {
            const QString keyNumTemporary = namesIn("log").filter(".padprog-KeyNum8.txt.")[0];
            writeFileBytes(m_dir.slotFile(keyNumTemporary), "0,2");
        }

        const SlotRecovery recovery = RecoverSlotFolder(appPath());
        EXPECT_EQ(slot8(), damaged ? "old" : "new");
        EXPECT_EQ(recovery.completed, damaged ? QList<int>() : QList<int>{8});
        EXPECT_EQ(recovery.undone, damaged ? QList<int>{8} : QList<int>());
        EXPECT_EQ(recovery.removed.size(), damaged ? 3 : 0);
        EXPECT_EQ(namesIn("log"), before);
        // The mark was written before the renames began; recovery keeps or sets it.
        EXPECT_EQ(UnconfirmedSlots(appPath()), QList<int>{8});
    }
}

// Temporary files of this program that no record names go; files named as the temporary files
// of earlier versions are only reported, as they may be the user's; nothing else is touched.
TEST_F(SlotJournalTest, RecoveryRemovesOnlyItsOwnLeftovers) {
    const QString ownInLog = m_dir.slotFile(".padprog-KeyNum8.txt.Xy12ab");
    const QString ownInWorkDir = m_dir.file(".padprog-unconfirmed-slots.txt.Ab12Cd");
    const QStringList kept = {m_dir.slotFile("KeyCode40.txt.backup"),
                              m_dir.slotFile("KeyCode40.txt.a1B2c3"), m_dir.slotFile("notes.txt"),
                              m_dir.file(".padprog-KeyCode8.txt.Xy12ab"),
                              m_dir.file("unconfirmed-slots.txt.Ab12Cd")};
    for (const QString& file : kept + QStringList{ownInLog, ownInWorkDir}) {
        writeFileBytes(file, "x");
    }
    // A record cut short while it was written: the renames had not begun.
    writeFileBytes(m_dir.slotFile(".padprog-intent"), "padprog-intent 1\nslot 8\nfile .padp");

    const SlotRecovery recovery = RecoverSlotFolder(appPath());
    EXPECT_EQ(slot8(), "old");
    EXPECT_FALSE(QFile::exists(m_dir.slotFile(".padprog-intent")));
    EXPECT_EQ(recovery.removed, (QStringList{ownInLog, ownInWorkDir}));
    EXPECT_EQ(recovery.earlierTemporary, (QStringList{kept[1], kept[0]}));
    for (const QString& file : kept) {
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
    EXPECT_TRUE(recovery.completed.isEmpty() && recovery.undone.isEmpty());
}

// An earlier version's temporary file is named by its whole name: a slot file's name, a dot
// and six letters or digits.
TEST_F(SlotJournalTest, EarlierTemporaryFilesAreKnownByTheirWholeName) {
    const QStringList earlier = {"KeyCode8.txt.a1B2c3", "KeyNum40.txt.ZZZZZZ",
                                 "LineBuf0.txt.000000"};
    const QStringList others = {"KeyCode.txt.abcdef",   "KeyCode8.txt.abcde",
                                "KeyCode8.txt.abcdefg", "KeyCode8.txt.ab-def",
                                "Keycode8.txt.abcdef",  "KeyCode8a.txt.abcdef",
                                "KeyCode8.dat.abcdef",  "xKeyCode8.txt.abcdef"};
    QStringList expected;
    for (const QString& name : earlier + others) {
        writeFileBytes(m_dir.slotFile(name), "x");
        if (earlier.contains(name)) {
            expected << m_dir.slotFile(name);
        }
    }
    expected.sort();
    EXPECT_EQ(RecoverSlotFolder(appPath()).earlierTemporary, expected);
}

TEST_F(SlotJournalTest, TheRecordOfUnconfirmedSlotsGoesWhenAllAreConfirmed) {
    const QString record = m_dir.file("unconfirmed-slots.txt");
    MarkSlotsUnconfirmed(appPath(), {41, 8, 8});
    EXPECT_EQ(readFileBytes(record), "8\n41\n");
    writeFileBytes(record, "8\nnot a slot\n41");
    EXPECT_EQ(UnconfirmedSlots(appPath()), (QList<int>{8, 41}));
    ConfirmSlot(appPath(), 8);
    EXPECT_EQ(UnconfirmedSlots(appPath()), QList<int>{41});
    ConfirmSlot(appPath(), 41);
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_TRUE(UnconfirmedSlots(appPath()).isEmpty());
}

// A record that names anything but the files of its own slot in the slot folder and their
// temporary files is no record of a save of this program's, whatever its own hash says: it is
// reported and left alone with everything else, also when log/ is a link to a folder elsewhere,
// and no slot is saved while it is there.
TEST(SlotJournalRecordTest, RecoveryActsOnlyOnARecordOfItsOwnSlotsFiles) {
    const QByteArray newContent = "Shift+Q\r\n";
    const QByteArray own = ".padprog-KeyCode8.txt.a1B2c3";
    struct RecordCase {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> files; // temporary, target; an empty target
                                                        // stands for the victim's whole path
        QByteArray extra;                               // lines of another form
        bool recordIsALink = false;
    };
    const RecordCase cases[] = {
        {"a target outside the folder", {{own, "../outside/victim.txt"}}, {}},
        {"a temporary file outside the folder", {{"../outside/victim.txt", "KeyCode8.txt"}}, {}},
        {"an absolute path", {{own, {}}}, {}},
        {"another slot's file",
         {{own, "KeyCode8.txt"}, {".padprog-KeyCode9.txt.a1B2c3", "KeyCode9.txt"}},
         {}},
        {"a file of the user's as the new content", {{"notes.txt", "KeyCode8.txt"}}, {}},
        {"a temporary file of another file", {{".padprog-KeyNum8.txt.a1B2c3", "KeyCode8.txt"}}, {}},
        {"a whole record of another form", {{own, "KeyCode8.txt"}}, "file x y\n"},
        {"a record that is a symbolic link", {{own, "KeyCode8.txt"}}, {}, true},
    };
    for (const bool linkedLog : {false, true}) {
        for (const RecordCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (linkedLog ? ", log/ a link" : ""));
            PreparedWorkDir dir;
            if (linkedLog) {
                ASSERT_TRUE(QDir().mkpath(dir.file("elsewhere")));
                ASSERT_TRUE(QDir().rename(dir.file("log"), dir.file("elsewhere/log")));
                ASSERT_EQ(symlink("elsewhere/log", QFile::encodeName(dir.file("log"))), 0);
            }
            const QString folder = dir.file(linkedLog ? "elsewhere/log" : "log");
            const QString victim = QDir::cleanPath(folder + "/../outside/victim.txt");
            writeFileBytes(victim, "the user's own\n");
            // Holds what the record names, as a temporary file would.
            writeFileBytes(folder + "/notes.txt", newContent);
            QList<std::pair<QByteArray, QByteArray>> files = c.files;
            for (auto& [temporary, target] : files) {
                if (target.isEmpty()) {
                    target = QFile::encodeName(victim);
                }
                if (temporary.startsWith(".padprog-")) {
                    writeFileBytes(folder + '/' + temporary, newContent);
                }
            }
            const QByteArray record = intentRecord(8, files, newContent, c.extra);
            if (c.recordIsALink) {
                writeFileBytes(dir.file("outside/record"), record);
                ASSERT_EQ(symlink(QFile::encodeName(dir.file("outside/record")),
                                  QFile::encodeName(folder + "/.padprog-intent")),
                          0);
            } else {
                writeFileBytes(folder + "/.padprog-intent", record);
            }
            const AnsiString appPath = dir.path().toStdString();
            const std::map<QString, QByteArray> before = everythingBelow(dir.path());

            SlotRecovery recovery;
            ASSERT_NO_THROW(recovery = RecoverSlotFolder(appPath));
            EXPECT_TRUE(recovery.refusedRecord.contains(dir.slotFile(".padprog-intent")))
                << recovery.refusedRecord.toStdString();
            EXPECT_TRUE(recovery.completed.isEmpty() && recovery.undone.isEmpty() &&
                        recovery.removed.isEmpty());
            EXPECT_TRUE(everythingBelow(dir.path()) == before);
            TStrings keyCode, keyNum, lineBuf;
            keyCode.Assign({"q"});
            keyNum.Assign({"0,20"});
            lineBuf.Assign({"1"});
            try {
                WriteSlot(appPath, 8, keyCode, keyNum, lineBuf);
                ADD_FAILURE() << "the slot was saved over the record";
            } catch (const FileCreateError& error) {
                EXPECT_TRUE(error.message().contains(dir.slotFile(".padprog-intent")))
                    << error.what();
            }
            EXPECT_TRUE(everythingBelow(dir.path()) == before);
        }
    }
}
