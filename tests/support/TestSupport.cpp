/*
 * Carries out the fixture helpers. A temporary working directory is swapped in and out with an
 * object's lifetime. A prepared installation inside it gets slot files written under log/.
 * Whole-file reads and writes fail the running test on error, and child processes are stopped. The
 * file-step hook and the code page setting are set in constructors and undone in destructors.
 */
#include "TestSupport.h"

#include "keypad/WorkingDirectory.h"
#include "platform/AnsiCodec.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

constexpr int kStopMs = 5000;

} // namespace

// m_previous is captured in the initializer list, before setCurrent moves into the temporary
// directory, so the destructor can return there.
ScopedWorkDir::ScopedWorkDir() : m_previous(QDir::currentPath()) {
    EXPECT_TRUE(m_dir.isValid());
    EXPECT_TRUE(QDir::setCurrent(m_dir.path()));
}

ScopedWorkDir::~ScopedWorkDir() {
    // A failure here is only recorded and does not stop the destructor.
    if (!QDir::setCurrent(m_previous)) {
        ADD_FAILURE() << "could not restore the working directory";
    }
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    // Missing parent folders are created first, so a test can write a path such as outside/record
    // that does not exist yet. A short write fails the test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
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

void StopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    // The process gets kStopMs, 5000 ms, to end after terminate. After that, kill forces it, and
    // the final wait uses QProcess's default timeout.
    process.terminate();
    if (!process.waitForFinished(kStopMs)) {
        process.kill();
        process.waitForFinished();
    }
}

ScopedStepHook::ScopedStepHook(std::function<void(std::string_view)> hook) {
    SetFileStepHook(std::move(hook));
}

ScopedStepHook::~ScopedStepHook() {
    // An empty function clears the hook, so file replaces after the object is gone call nothing.
    SetFileStepHook({});
}

ScopedCodePageSetting::ScopedCodePageSetting(const char* name) {
    qputenv("PADPROG_CODEPAGE", name);
    AnsiCodec::reset();
}

ScopedCodePageSetting::~ScopedCodePageSetting() {
    // AnsiCodec::reset follows the change of PADPROG_CODEPAGE both when it is set and when it is
    // unset.
    qunsetenv("PADPROG_CODEPAGE");
    AnsiCodec::reset();
}
