// What the test support does with Linux's own calls: file size limits, named pipes and
// capabilities.

#include "TestSupport.h"

#include "platform/linux/UniqueFd.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
