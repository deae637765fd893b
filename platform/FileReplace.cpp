/*
 * Builds the messages of failed file calls, recognises temporary files by name, and offers
 * one-call replaces that construct a FileReplace and commit it at once. A process-wide hook, empty
 * until SetFileStepHook sets it, is called by FileStep before each file-changing step.
 */
#include "platform/FileReplace.h"
#include "platform/FileReplaceOs.h"

#include "platform/Errors.h"

#include <cctype>
#include <utility>

namespace {

std::function<void(std::string_view)>& stepHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

} // namespace

void FailCreate(const FilePath& fileName, const QString& reason) {
    throw FileCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(fileName.text(), reason));
}

void FailRemove(const FilePath& fileName, const QString& reason) {
    throw FileCreateError(
        QStringLiteral("Cannot remove file \"%1\". %2").arg(fileName.text(), reason));
}

void FailOpen(const FilePath& fileName, const QString& reason) {
    throw FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName.text(), reason));
}

const QString& NotRegularReason() {
    static const QString reason = QStringLiteral("It is not a regular file.");
    return reason;
}

std::optional<QByteArray> TemporaryFileTarget(const QByteArray& name) {
    const auto prefix = static_cast<qsizetype>(kTemporaryPrefix.size());
    // sizeof counts the terminating null of ".XXXXXX", hence the minus one: suffix is 7.
    const qsizetype suffix = qsizetype{sizeof kTemporarySuffix} - 1;
    // With a prefix of 9 characters, ".padprog-a.txt.a1B2c3" (21 characters) passes: the dot sits
    // at index 14 and the six characters after it are letters or digits, giving "a.txt" from index
    // 9, length 5; a name of 16 characters or fewer would leave no target name and is refused.
    if (name.size() <= prefix + suffix || !name.startsWith(kTemporaryPrefix.data()) ||
        name[name.size() - suffix] != '.') {
        return std::nullopt;
    }
    for (qsizetype i = name.size() - suffix + 1; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) {
            return std::nullopt;
        }
    }
    return name.mid(prefix, name.size() - prefix - suffix);
}

void ReplaceFilesContent(std::span<const FileContent> files) {
    FileReplace(files).commit();
}

void ReplaceFileContent(const FilePath& fileName, const QByteArray& bytes) {
    const FileContent file{fileName, bytes};
    ReplaceFilesContent(std::span(&file, 1));
}

void SetFileStepHook(std::function<void(std::string_view step)> hook) {
    stepHook() = std::move(hook);
}

void FileStep(std::string_view step) {
    if (const auto& hook = stepHook()) {
        hook(step);
    }
}
