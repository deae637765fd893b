#include "storage/SlotJournal.h"

#include "platform/Errors.h"
#include "storage/UnconfirmedSlots.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr char kSlotFolder[] = "\\log";
constexpr char kIntentRecord[] = "\\log\\.padprog-intent";
const QByteArray kRecordHeader = "padprog-intent 1";
const QByteArray kSlotTag = "slot ";
const QByteArray kFileTag = "file ";
const QByteArray kEndTag = "end ";
constexpr int kFileFields = 4; // temporary, target, size, hash

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiLetterOrDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A slot file's name as the temporary files of earlier versions had it: the name, a dot and
// six random letters or digits ("KeyCode8.txt.a1B2c3"). Read by hand: a regular expression
// would load and compile its engine at every start of the window program.
bool isEarlierTemporaryName(const QByteArray& name) {
    constexpr qsizetype kRandomLength = 6;
    const QByteArray extension = ".txt.";
    const qsizetype random = name.size() - kRandomLength;
    if (random <= 0 || !std::all_of(name.begin() + random, name.end(), isAsciiLetterOrDigit) ||
        !name.first(random).endsWith(extension)) {
        return false;
    }
    const QByteArray stemAndSlot = name.first(random - extension.size());
    for (const QByteArray stem : {"KeyCode", "KeyNum", "LineBuf"}) {
        if (stemAndSlot.startsWith(stem)) {
            const QByteArray slot = stemAndSlot.sliced(stem.size());
            return !slot.isEmpty() && std::all_of(slot.begin(), slot.end(), isAsciiDigit);
        }
    }
    return false;
}

FilePath slotFolder(const AnsiString& appPath) {
    return FilePathOf(appPath, kSlotFolder);
}

FilePath inFolder(const FilePath& folder, const QByteArray& name) {
    return FilePath(folder.bytes() + '/' + name);
}

QByteArray baseNameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray hashOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool exists(const FilePath& file) {
    struct stat status {};
    return lstat(file.bytes().constData(), &status) == 0 || errno != ENOENT;
}

// One file of a save, as the intent record names it (names in the slot folder).
struct IntentFile {
    QByteArray temporary;
    QByteArray target;
    qsizetype size = 0;
    QByteArray hash;
};

struct Intent {
    int slot = 0;
    std::vector<IntentFile> files;
};

// The record: a header, the slot, one line per file, and a last line with the hash of all
// before it, by which a record cut short is told from a whole one.
QByteArray encodeIntent(int slot, const std::vector<StagedFile>& staged) {
    QByteArray text = kRecordHeader + '\n' + kSlotTag + QByteArray::number(slot) + '\n';
    for (const StagedFile& file : staged) {
        text += kFileTag + baseNameOf(file.temporary).toPercentEncoding() + ' ' +
                baseNameOf(file.target).toPercentEncoding() + ' ' +
                QByteArray::number(file.bytes.size()) + ' ' + hashOf(file.bytes) + '\n';
    }
    return text + kEndTag + hashOf(text) + '\n';
}

// The record's content, when it is whole.
std::optional<Intent> decodeIntent(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) {
        return std::nullopt;
    }
    const qsizetype lastLine = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QByteArray body = bytes.left(lastLine);
    if (bytes.mid(lastLine).chopped(1) != kEndTag + hashOf(body)) {
        return std::nullopt;
    }
    QList<QByteArray> lines = body.split('\n');
    lines.removeLast(); // after the body's last line break
    if (lines.size() < 2 || lines[0] != kRecordHeader || !lines[1].startsWith(kSlotTag)) {
        return std::nullopt;
    }
    Intent intent;
    bool number = false;
    intent.slot = lines[1].mid(kSlotTag.size()).toInt(&number);
    for (qsizetype i = 2; number && i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].mid(kFileTag.size()).split(' ');
        if (!lines[i].startsWith(kFileTag) || fields.size() != kFileFields) {
            return std::nullopt;
        }
        intent.files.push_back({QByteArray::fromPercentEncoding(fields[0]),
                                QByteArray::fromPercentEncoding(fields[1]),
                                fields[2].toLongLong(&number), fields[3]});
    }
    return number ? std::optional(intent) : std::nullopt;
}

bool holdsContent(const FilePath& file, const IntentFile& expected) {
    if (!exists(file)) {
        return false;
    }
    try {
        const QByteArray bytes = ReadFileContent(file);
        return bytes.size() == expected.size && hashOf(bytes) == expected.hash;
    } catch (const FileOpenError&) {
        return false;
    }
}

// Completes the save the record names when every new content is whole, in its temporary file
// or already renamed; otherwise leaves its temporary files to go with the record.
void finishSave(const FilePath& folder, const AnsiString& appPath, const Intent& intent,
                SlotRecovery& recovery) {
    std::vector<const IntentFile*> toRename;
    for (const IntentFile& file : intent.files) {
        if (holdsContent(inFolder(folder, file.temporary), file)) {
            toRename.push_back(&file);
        } else if (!holdsContent(inFolder(folder, file.target), file)) {
            recovery.undone << intent.slot;
            return;
        }
    }
    MarkSlotsUnconfirmed(appPath, {intent.slot});
    for (const IntentFile* file : toRename) {
        RenameFileDurably(inFolder(folder, file->temporary), inFolder(folder, file->target));
    }
    recovery.completed << intent.slot;
}

// Removes the temporary files in `folder` that `isOurs` picks; a file that cannot be removed
// stays unreported.
template <typename Pick>
void removeTemporaries(const FilePath& folder, Pick isOurs, SlotRecovery& recovery) {
    for (const QByteArray& name : FolderEntries(folder)) {
        const std::optional<QByteArray> target = TemporaryFileTarget(name);
        if (!target || !isOurs(*target)) {
            continue;
        }
        const FilePath file = inFolder(folder, name);
        try {
            RemoveFileDurably(file);
            recovery.removed << file.text();
        } catch (const FileCreateError&) {
        }
    }
}

void removeLeftovers(const AnsiString& appPath, SlotRecovery& recovery) {
    const FilePath folder = slotFolder(appPath);
    removeTemporaries(
        folder, [](const QByteArray&) { return true; }, recovery);
    const QByteArray record = QByteArray(kUnconfirmedSlotsFile).mid(1);
    removeTemporaries(
        FilePathOf(appPath, ""), [&](const QByteArray& target) { return target == record; },
        recovery);
    for (const QByteArray& name : FolderEntries(folder)) {
        if (isEarlierTemporaryName(name)) {
            recovery.earlierTemporary << inFolder(folder, name).text();
        }
    }
    recovery.earlierTemporary.sort();
}

} // namespace

SlotFolderLock::SlotFolderLock(const AnsiString& appPath)
    : m_lock(slotFolder(appPath), kSlotFolderPatience) {}

SlotRecovery RecoverSlotFolder(const AnsiString& appPath) {
    SlotRecovery recovery;
    const FilePath folder = slotFolder(appPath);
    if (!IdentifyFolder(folder)) {
        return recovery;
    }
    const SlotFolderLock lock(appPath);
    const FilePath record = FilePathOf(appPath, kIntentRecord);
    if (exists(record)) {
        // A record cut short was being written: no file had been renamed yet.
        if (const std::optional<Intent> intent = decodeIntent(ReadFileContent(record))) {
            finishSave(folder, appPath, *intent, recovery);
        }
        RemoveFileDurably(record);
    }
    removeLeftovers(appPath, recovery);
    return recovery;
}

void SaveSlotFiles(const AnsiString& appPath, int slot, std::span<const FileContent> files) {
    const SlotFolderLock lock(appPath);
    RecoverSlotFolder(appPath);
    FileReplace replace(files);
    const std::optional<FolderIdentity> folder = IdentifyFolder(slotFolder(appPath));
    const std::vector<StagedFile> staged =
        folder ? replace.stagedIn(*folder) : std::vector<StagedFile>{};
    const FilePath record = FilePathOf(appPath, kIntentRecord);
    try {
        if (!staged.empty()) {
            WriteFileDurably(record, encodeIntent(slot, staged));
        }
        MarkSlotsUnconfirmed(appPath, {slot});
    } catch (const PlatformError&) {
        if (!staged.empty()) {
            // What is left goes at the next recovery.
            try {
                RemoveFileDurably(record);
            } catch (const PlatformError&) {
            }
        }
        throw;
    }
    if (staged.empty()) {
        replace.commit();
        return;
    }
    replace.keepStagedIn(*folder);
    replace.commit();
    // A record left now names a save that is complete, which the next recovery removes.
    try {
        RemoveFileDurably(record);
    } catch (const FileCreateError&) {
    }
}
