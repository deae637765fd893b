#include "TestSupport.h"

#include "keypad/WorkingDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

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
