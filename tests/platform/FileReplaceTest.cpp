#include "platform/FileReplace.h"
#include "platform/Errors.h"
#include "platform/FolderLock.h"
#include "platform/linux/UniqueFd.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The test program is linked with --wrap=fsync: while a test asks for it, flushing a folder
// fails as on a disk that reports an I/O error.
namespace {

bool& folderFlushFails() {
    static bool fails = false;
    return fails;
}

class ScopedFolderFlushFailure {
public:
    ScopedFolderFlushFailure() { folderFlushFails() = true; }
    ~ScopedFolderFlushFailure() { folderFlushFails() = false; }
    ScopedFolderFlushFailure(const ScopedFolderFlushFailure&) = delete;
    ScopedFolderFlushFailure& operator=(const ScopedFolderFlushFailure&) = delete;
};

} // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    struct stat status {};
    if (folderFlushFails() && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace {

class FileReplaceTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_dir.file(relative); }
    void put(const QString& relative, const QByteArray& bytes) {
        writeFileBytes(path(relative), bytes);
    }
    QByteArray bytesOf(const QString& relative) const { return readFileBytes(path(relative)); }
    // Every name in `folder`: a temporary file left behind shows here.
    QStringList namesIn(const QString& folder) const {
        return QDir(path(folder))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }
    static mode_t modeOf(const QString& file) {
        struct stat status {};
        EXPECT_EQ(stat(QFile::encodeName(file).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    ScopedWorkDir m_dir;
};

} // namespace

// A slot file kept elsewhere through a symbolic link stays a link; what it points to changes.
TEST_F(FileReplaceTest, WritesThroughASymbolicLink) {
    put("elsewhere/KeyCode41.txt", "old\r\n");
    ASSERT_TRUE(QDir().mkpath(path("log")));
    ASSERT_EQ(symlink("../elsewhere/KeyCode41.txt", QFile::encodeName(path("log/KeyCode41.txt"))),
              0);

    ReplaceFileContent(path("log/KeyCode41.txt"), "new\r\n");

    EXPECT_TRUE(QFileInfo(path("log/KeyCode41.txt")).isSymLink());
    EXPECT_EQ(bytesOf("elsewhere/KeyCode41.txt"), "new\r\n");
    EXPECT_EQ(namesIn("elsewhere"), QStringList{"KeyCode41.txt"});
    EXPECT_EQ(namesIn("log"), QStringList{"KeyCode41.txt"});
}

// A file with other names (hard links) is written, not replaced by a new file under one name.
TEST_F(FileReplaceTest, WritesAHardLinkedFileInPlace) {
    put("KeyNum8.txt", "2,04\r\n0,05\r\n");
    ASSERT_EQ(link(QFile::encodeName(path("KeyNum8.txt")), QFile::encodeName(path("backup.txt"))),
              0);
    ReplaceFileContent(path("KeyNum8.txt"), "0,41\r\n");
    EXPECT_EQ(bytesOf("backup.txt"), "0,41\r\n");
}

// What a plain write may not do, the replace may not do either; what it may, the replace does.
TEST_F(FileReplaceTest, ObeysThePermissionsAPlainWriteWould) {
    put("log/KeyCode41.txt", "old\r\n");
    put("ro/KeyCode41.txt", "old\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(path("log/KeyCode41.txt")), 0444), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path("ro/KeyCode41.txt")), 0640), 0);
    ASSERT_EQ(chmod(QFile::encodeName(path("ro")), 0555), 0);
    RunWithoutFileOverride([&] {
        try {
            ReplaceFileContent(path("log/KeyCode41.txt"), "new\r\n");
            ADD_FAILURE() << "a read-only file was overwritten";
        } catch (const FileCreateError& error) {
            EXPECT_TRUE(error.message().contains(path("log/KeyCode41.txt"))) << error.what();
        }
        // The folder takes no new file, but the file itself may be written.
        EXPECT_NO_THROW(ReplaceFileContent(path("ro/KeyCode41.txt"), "new\r\n"));
    });
    ASSERT_EQ(chmod(QFile::encodeName(path("ro")), 0755), 0);
    EXPECT_EQ(bytesOf("log/KeyCode41.txt"), "old\r\n");
    EXPECT_EQ(bytesOf("ro/KeyCode41.txt"), "new\r\n");
    EXPECT_EQ(modeOf(path("ro/KeyCode41.txt")), 0640u);
    EXPECT_EQ(namesIn("log"), QStringList{"KeyCode41.txt"});
}

TEST_F(FileReplaceTest, RefusesWhatIsNotARegularFile) {
    ASSERT_TRUE(QDir().mkpath(path("log/KeyCode41.txt")));
    ScopedFifo fifo(path("log/KeyNum41.txt"));
    for (const char* name : {"log/KeyCode41.txt", "log/KeyNum41.txt"}) {
        try {
            ReplaceFileContent(path(name), "new\r\n");
            ADD_FAILURE() << name << " was written";
        } catch (const FileCreateError& error) {
            EXPECT_TRUE(error.message().contains(path(name))) << error.what();
        }
    }
    EXPECT_FALSE(fifo.released());
    EXPECT_EQ(namesIn("log"), (QStringList{"KeyCode41.txt", "KeyNum41.txt"}));
}

// Several files are put in place only once all of them have been written.
TEST_F(FileReplaceTest, ReplacesSeveralFilesAsOneUnit) {
    put("log/KeyCode41.txt", "a\r\n");
    put("log/KeyNum41.txt", "0,04\r\n");
    const FileContent files[] = {
        {path("log/KeyCode41.txt"), "a\r\nb\r\n"},
        {path("log/KeyNum41.txt"), "0,04\r\n0,05\r\n"},
    };
    {
        // The disk fills up with the second file.
        ScopedFileSizeLimit diskFull(8);
        EXPECT_THROW(ReplaceFilesContent(files), FileCreateError);
    }
    EXPECT_EQ(bytesOf("log/KeyCode41.txt"), "a\r\n");
    EXPECT_EQ(bytesOf("log/KeyNum41.txt"), "0,04\r\n");
    EXPECT_EQ(namesIn("log"), (QStringList{"KeyCode41.txt", "KeyNum41.txt"}));

    ReplaceFilesContent(files);
    EXPECT_EQ(bytesOf("log/KeyCode41.txt"), "a\r\nb\r\n");
    EXPECT_EQ(bytesOf("log/KeyNum41.txt"), "0,04\r\n0,05\r\n");
}

// The new contents wait in temporary files of their own name beside their files until commit;
// a replace that never commits leaves no trace, except the temporary files it was told to keep.
TEST_F(FileReplaceTest, StagesEachContentBesideItsFileUntilCommitted) {
    put("log/KeyCode41.txt", "old\r\n");
    ASSERT_TRUE(QDir().mkpath(path("other")));
    const FileContent files[] = {
        {path("log/KeyCode41.txt"), "new\r\n"},
        {path("other/KeyNum41.txt"), "0,04\r\n"},
    };
    const std::optional<FolderIdentity> log = IdentifyFolder(path("log"));
    ASSERT_TRUE(log);
    {
        FileReplace replace(files);
        const std::vector<StagedFile> staged = replace.stagedIn(*log);
        ASSERT_EQ(staged.size(), 1u);
        EXPECT_EQ(staged[0].target, QFile::encodeName(path("log/KeyCode41.txt")));
        const QByteArray name = staged[0].temporary.mid(staged[0].temporary.lastIndexOf('/') + 1);
        EXPECT_EQ(TemporaryFileTarget(name), QByteArray("KeyCode41.txt"));
        EXPECT_EQ(readFileBytes(QFile::decodeName(staged[0].temporary)), "new\r\n");
        EXPECT_EQ(bytesOf("log/KeyCode41.txt"), "old\r\n");
        EXPECT_EQ(namesIn("other").size(), 1);
    }
    EXPECT_EQ(namesIn("log"), QStringList{"KeyCode41.txt"});
    EXPECT_TRUE(namesIn("other").isEmpty());
    {
        FileReplace replace(files);
        replace.keepStagedIn(*log);
    }
    EXPECT_EQ(namesIn("log").size(), 2);
    EXPECT_TRUE(namesIn("other").isEmpty());
}

// A change whose folder cannot be flushed to disk could vanish at the next power cut: it fails,
// naming the file and why, instead of passing as done.
TEST_F(FileReplaceTest, AFolderThatCannotBeFlushedFailsTheChange) {
    put("log/KeyCode41.txt", "old\r\n");
    put("log/KeyNum41.txt", "0,04\r\n");
    const struct {
        const char* file;
        std::function<void()> change;
    } changes[] = {
        {"log/KeyCode41.txt", [&] { ReplaceFileContent(path("log/KeyCode41.txt"), "new\r\n"); }},
        {"log/.padprog-intent", [&] { WriteFileDurably(path("log/.padprog-intent"), "x"); }},
        {"log/KeyNum41.txt", [&] { RemoveFileDurably(path("log/KeyNum41.txt")); }},
    };
    const ScopedFolderFlushFailure failing;
    for (const auto& c : changes) {
        try {
            c.change();
            ADD_FAILURE() << c.file << ": the change passed as done";
        } catch (const FileCreateError& error) {
            EXPECT_TRUE(error.message().contains(path(c.file)) &&
                        error.message().contains("could not be written to disk") &&
                        error.message().contains(QString::fromLocal8Bit(std::strerror(EIO))))
                << error.what();
        }
    }
}

TEST(TemporaryFileTarget, KnowsOnlyItsOwnNames) {
    const struct {
        const char* name;
        std::optional<QByteArray> target;
    } cases[] = {
        {".padprog-KeyCode8.txt.a1B2c3", "KeyCode8.txt"},
        {".padprog-unconfirmed-slots.txt.ZZZZZZ", "unconfirmed-slots.txt"},
        {"KeyCode8.txt.a1B2c3", std::nullopt}, // an earlier version's name, or the user's
        {".padprog-intent", std::nullopt},
        {".padprog-.a1B2c3", std::nullopt},
        {".padprog-KeyCode8.txt.a1B-c3", std::nullopt},
        {".padprog-KeyCode8.txt-a1B2c3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TemporaryFileTarget(c.name), c.target) << c.name;
    }
}

// Another process holding the folder (another descriptor's flock is one) is waited for and
// then named, unless both only read; the same process takes the lock again at once.
TEST_F(FileReplaceTest, AFolderLockIsSharedOnlyByReadersAndNestsWithinAProcess) {
    ASSERT_TRUE(QDir().mkpath(path("log")));
    {
        const FolderLock first(path("log"), std::chrono::milliseconds(0));
        const FolderLock again(path("log"), std::chrono::milliseconds(0));
        EXPECT_TRUE(first.held() && again.held());
    }
    EXPECT_FALSE(FolderLock(path("missing"), std::chrono::milliseconds(0)).held());

    const UniqueFd other(open(QFile::encodeName(path("log")), O_RDONLY | O_DIRECTORY));
    // Readers share the lock; a writer and anyone else exclude each other.
    const struct {
        int otherHolds;
        LockSharing asked;
        bool taken;
    } cases[] = {
        {LOCK_SH, LockSharing::Shared, true},
        {LOCK_SH, LockSharing::Exclusive, false},
        {LOCK_EX, LockSharing::Shared, false},
        {LOCK_EX, LockSharing::Exclusive, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(flock(other.get(), c.otherHolds | LOCK_NB), 0);
        try {
            const FolderLock lock(path("log"), std::chrono::milliseconds(20), c.asked);
            EXPECT_TRUE(c.taken && lock.held()) << "taken beside " << c.otherHolds;
        } catch (const FolderBusyError& error) {
            EXPECT_FALSE(c.taken);
            EXPECT_TRUE(error.message().contains(path("log"))) << error.what();
        }
    }
}
