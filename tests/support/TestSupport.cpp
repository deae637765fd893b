#include "TestSupport.h"

#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/FileReplace.h"
#include "platform/linux/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kStopMs = 5000;

} // namespace

ScopedWorkDir::ScopedWorkDir() : m_previous(QDir::currentPath().toLocal8Bit()) {
    EXPECT_TRUE(m_dir.isValid());
    EXPECT_EQ(chdir(QFile::encodeName(m_dir.path()).constData()), 0);
}

ScopedWorkDir::~ScopedWorkDir() {
    if (chdir(m_previous.constData()) != 0) {
        ADD_FAILURE() << "could not restore the working directory";
    }
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

ScopedFileSizeLimit::ScopedFileSizeLimit(long long bytes) {
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    m_previousSoft = static_cast<long long>(previous.rlim_cur);
    m_previousHard = static_cast<long long>(previous.rlim_max);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit capped{static_cast<rlim_t>(bytes), previous.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    const rlimit restored{static_cast<rlim_t>(m_previousSoft), static_cast<rlim_t>(m_previousHard)};
    setrlimit(RLIMIT_FSIZE, &restored);
}

QString pictureSetDir() {
    const QString dir = qEnvironmentVariable("PADPROG_PICTURE_SET");
    EXPECT_FALSE(dir.isEmpty()) << "PADPROG_PICTURE_SET is not set";
    return dir;
}

PreparedWorkDir::PreparedWorkDir() {
    const QStringList problems = PrepareWorkingDirectory(path(), pictureSetDir());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

void PreparedWorkDir::writeSlotFile(const QString& name, const QByteArray& bytes) const {
    writeFileBytes(slotFile(name), bytes);
}

void PreparedWorkDir::writeSlot(int slot, const QByteArray& keyCode, const QByteArray& keyNum,
                                const QByteArray& lineBuf) const {
    writeSlotFile(QStringLiteral("KeyCode%1.txt").arg(slot), keyCode);
    writeSlotFile(QStringLiteral("KeyNum%1.txt").arg(slot), keyNum);
    writeSlotFile(QStringLiteral("LineBuf%1.txt").arg(slot), lineBuf);
}

ScopedFifo::ScopedFifo(const QString& path, std::chrono::milliseconds patience)
    : m_path(QFile::encodeName(path)) {
    QFile::remove(path);
    EXPECT_EQ(mkfifo(m_path.constData(), 0600), 0) << path.toStdString();
    m_watch = std::thread([this, patience] {
        std::unique_lock lock(m_mutex);
        if (m_finished.wait_for(lock, patience, [this] { return m_done; })) {
            return;
        }
        // Opening for writing succeeds only while a reader waits, and lets it go on.
        if (UniqueFd(open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC))) {
            m_released = true;
        }
    });
}

ScopedFifo::~ScopedFifo() {
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_all();
    m_watch.join();
    unlink(m_path.constData());
}

void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(kStopMs)) {
        process.kill();
        process.waitForFinished();
    }
}

void RunWithoutFileOverride(const std::function<void()>& action) {
    std::thread worker([&action] {
        // Capabilities belong to the thread that sets them; the rest of the process keeps its.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        }
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        action();
    });
    worker.join();
}

ScopedStepHook::ScopedStepHook(std::function<void(std::string_view)> hook) {
    SetFileStepHook(std::move(hook));
}

ScopedStepHook::~ScopedStepHook() {
    SetFileStepHook({});
}

ScopedCodePageSetting::ScopedCodePageSetting(const char* name) {
    qputenv("PADPROG_CODEPAGE", name);
    AnsiCodec::reset();
}

ScopedCodePageSetting::~ScopedCodePageSetting() {
    qunsetenv("PADPROG_CODEPAGE");
    AnsiCodec::reset();
}
