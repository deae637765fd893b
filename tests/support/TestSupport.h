#pragma once

#include "platform/ErrorDisplay.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

// Runs the program's tests inside one Qt application (offscreen unless QT_QPA_PLATFORM says
// otherwise), with an error display that fails the running test; returns gtest's result. The
// test programs' main.
int RunTestProgram(int argc, char** argv);

// A fresh temporary directory that is the process's working directory for the lifetime of the
// object; the previous working directory is restored afterwards.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    QString path() const { return m_dir.path(); }
    // Absolute path of `relative` inside the directory.
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The folder holding the generated picture set (BMP/), as the build tells the tests.
QString pictureSetDir();

// A working directory as a fresh installation leaves it: every slot file in use present and
// empty, the picture set in BMP/. It is the process's working directory meanwhile.
class PreparedWorkDir : public ScopedWorkDir {
public:
    PreparedWorkDir();
    // Path of log/<name>, e.g. slotFile("KeyCode8.txt").
    QString slotFile(const QString& name) const { return file(QStringLiteral("log/") + name); }
    void writeSlotFile(const QString& name, const QByteArray& bytes) const;
    // Writes the three files of `slot`: KeyCode, KeyNum and LineBuf.
    void writeSlot(int slot, const QByteArray& keyCode, const QByteArray& keyNum,
                   const QByteArray& lineBuf) const;
};

// Caps the size of any file this process writes (as a full disk would), for the lifetime of
// the object; writes past the cap fail instead of raising a signal.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(long long bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    long long m_previousSoft;
    long long m_previousHard;
};

// A named pipe (FIFO) at `path` for the lifetime of the object. Code that waits opening it for
// reading is set free after `patience` by a writer opening the pipe, and released() then says
// so, so a test of such code fails instead of hanging.
class ScopedFifo {
public:
    explicit ScopedFifo(const QString& path,
                        std::chrono::milliseconds patience = std::chrono::seconds(3));
    ~ScopedFifo();
    ScopedFifo(const ScopedFifo&) = delete;
    ScopedFifo& operator=(const ScopedFifo&) = delete;

    bool released() const { return m_released; }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::atomic<bool> m_released{false};
    std::thread m_watch;
};

// Calls `hook` at every step of a file replace that changes the file system (SetFileStepHook),
// for the lifetime of the object. A hook that throws stands for the process ending there.
class ScopedStepHook {
public:
    explicit ScopedStepHook(std::function<void(std::string_view)> hook);
    ~ScopedStepHook();
    ScopedStepHook(const ScopedStepHook&) = delete;
    ScopedStepHook& operator=(const ScopedStepHook&) = delete;
};

// Sets PADPROG_CODEPAGE, the slot files' code page, for the lifetime of the object.
class ScopedCodePageSetting {
public:
    explicit ScopedCodePageSetting(const char* name);
    ~ScopedCodePageSetting();
    ScopedCodePageSetting(const ScopedCodePageSetting&) = delete;
    ScopedCodePageSetting& operator=(const ScopedCodePageSetting&) = delete;
};

// Runs `action` on a thread without the capabilities that let root write any file, so that
// permission tests mean the same as root (in CI) as for an ordinary user.
void RunWithoutFileOverride(const std::function<void()>& action);

// Ends `process` if it still runs: asks it to terminate, and kills it when it has not ended
// within five seconds.
void StopProcess(QProcess& process);

// Whole-file helpers for fixtures; they fail the running test on I/O errors.
QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// Records what the program asked the error display to show, in place of a message box, for
// the lifetime of the object.
class RecordingErrorDisplay final : public ErrorDisplay {
public:
    RecordingErrorDisplay() : m_previous(SetErrorDisplay(this)) {}
    ~RecordingErrorDisplay() override { SetErrorDisplay(m_previous); }
    RecordingErrorDisplay(const RecordingErrorDisplay&) = delete;
    RecordingErrorDisplay& operator=(const RecordingErrorDisplay&) = delete;

    void showError(const QString& message) override { m_messages.append(message); }
    const QStringList& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    ErrorDisplay* m_previous;
    QStringList m_messages;
};
