#include "storage/SlotJournal.h"

#include "platform/Errors.h"
#include "storage/SlotFiles.h"
#include "storage/UnconfirmedSlots.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

constexpr char kSlotFolder[] = "\\log";
constexpr char kIntentRecord[] = "\\log\\.padprog-intent";
const QByteArray kRecordHeader = "padprog-intent 1";
const QByteArray kSlotTag = "slot ";
const QByteArray kFileTag = "file ";
const QByteArray kEndTag = "end ";
constexpr int kFileFields = 4;        // temporary, target, size, hash
constexpr qsizetype kHashDigits = 64; // SHA-256 in hexadecimal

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
    return KindOfPath(file, Links::DoNotFollow) != PathKind::Missing;
}

// A regular file itself, not a symbolic link to one: as this program's own files are.
bool isPlainFile(const FilePath& file) {
    return KindOfPath(file, Links::DoNotFollow) == PathKind::RegularFile;
}

// The names of the slot's files in the slot folder, KeyCode, KeyNum, LineBuf.
std::array<QByteArray, kSlotFiles.size()> slotFileNames(const AnsiString& appPath, int slot) {
    std::array<QByteArray, kSlotFiles.size()> names;
    for (std::size_t i = 0; i < kSlotFiles.size(); ++i) {
        names[i] = baseNameOf(SlotFilePath(appPath, kSlotFiles[i], slot).bytes());
    }
    return names;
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

// What the record holds: the save to complete, when it is a whole record of a save of this
// program's; why it is not one (`refusal`), when it is whole but names what no save of this
// program's would; neither, when it was cut short while it was written.
struct RecordReading {
    std::optional<Intent> intent;
    QString refusal;
};

const QString& notOurForm() {
    static const QString reason = QStringLiteral("it is not in the form padprog writes");
    return reason;
}

// A name for a message: what is not plain text or could mislead (a line break) percent-encoded.
QString shownName(const QByteArray& name) {
    return QString::fromLatin1(name.toPercentEncoding("/ !#$&'()*+,:;=?@[]"));
}

bool isDecimal(const QByteArray& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit) &&
           (text.size() == 1 || text[0] != '0');
}

// A name that stands for a file in the slot folder itself, and nowhere else.
bool isPlainName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') &&
           !name.contains('\0');
}

// Why `file` is no file of a save of slot `slot`, whose files are `slotNames`; empty when it is
// one. `named` collects the targets named so far.
QString fileRefusal(const IntentFile& file, int slot,
                    const std::array<QByteArray, kSlotFiles.size()>& slotNames,
                    QList<QByteArray>& named) {
    for (const QByteArray& name : {file.temporary, file.target}) {
        if (!isPlainName(name)) {
            return QStringLiteral("it names \"%1\", which is not a file in the slot folder")
                .arg(shownName(name));
        }
    }
    if (std::find(slotNames.begin(), slotNames.end(), file.target) == slotNames.end()) {
        return QStringLiteral("it names \"%1\", which is not a file of key slot %2")
            .arg(shownName(file.target), QString::number(slot));
    }
    if (named.contains(file.target)) {
        return QStringLiteral("it names \"%1\" twice").arg(shownName(file.target));
    }
    named << file.target;
    if (TemporaryFileTarget(file.temporary) != file.target) {
        return QStringLiteral("it names \"%1\" as the new content of \"%2\", which is not a "
                              "temporary file of padprog's for it")
            .arg(shownName(file.temporary), shownName(file.target));
    }
    return {};
}

RecordReading decodeIntent(const QByteArray& bytes, const AnsiString& appPath) {
    if (!bytes.endsWith('\n')) {
        return {};
    }
    const qsizetype lastLine = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QByteArray body = bytes.left(lastLine);
    if (bytes.mid(lastLine).chopped(1) != kEndTag + hashOf(body)) {
        return {};
    }
    // Whole: from here on, what does not fit is refused, never passed over.
    const RecordReading foreign{std::nullopt, notOurForm()};
    QList<QByteArray> lines = body.split('\n');
    lines.removeLast(); // after the body's last line break
    if (lines.size() < 3 || lines.size() > 2 + qsizetype{kSlotFiles.size()} ||
        lines[0] != kRecordHeader || !lines[1].startsWith(kSlotTag) ||
        !isDecimal(lines[1].mid(kSlotTag.size()))) {
        return foreign;
    }
    Intent intent;
    bool number = false;
    intent.slot = lines[1].mid(kSlotTag.size()).toInt(&number);
    if (!number) {
        return foreign;
    }
    const std::array<QByteArray, kSlotFiles.size()> slotNames = slotFileNames(appPath, intent.slot);
    QList<QByteArray> named;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].mid(kFileTag.size()).split(' ');
        if (!lines[i].startsWith(kFileTag) || fields.size() != kFileFields ||
            !isDecimal(fields[2]) || fields[3].size() != kHashDigits) {
            return foreign;
        }
        const IntentFile file{QByteArray::fromPercentEncoding(fields[0]),
                              QByteArray::fromPercentEncoding(fields[1]),
                              fields[2].toLongLong(&number), fields[3]};
        if (!number) {
            return foreign;
        }
        if (QString refusal = fileRefusal(file, intent.slot, slotNames, named);
            !refusal.isEmpty()) {
            return {std::nullopt, refusal};
        }
        intent.files.push_back(file);
    }
    return {intent, {}};
}

// Reads the record at `record`: one that is not a regular file itself (a symbolic link, a
// folder) is refused unread. Throws FileOpenError when it cannot be read.
RecordReading readRecord(const FilePath& record, const AnsiString& appPath) {
    const PathKind kind = KindOfPath(record, Links::DoNotFollow);
    if (kind == PathKind::SymbolicLink || kind == PathKind::Other) {
        return {std::nullopt, kind == PathKind::SymbolicLink
                                  ? QStringLiteral("it is a symbolic link")
                                  : QStringLiteral("it is not a regular file")};
    }
    return decodeIntent(ReadFileContent(record), appPath);
}

bool holdsContent(const FilePath& file, const IntentFile& expected) {
    if (!isPlainFile(file)) {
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

SlotFolderReadLock::SlotFolderReadLock(const AnsiString& appPath) {
    const auto hold = [&] {
        m_lock.emplace(slotFolder(appPath), kSlotFolderPatience, LockSharing::Shared);
    };
    hold();
    // No save runs while the lock is held, so a record is one a save cut short left.
    if (exists(FilePathOf(appPath, kIntentRecord))) {
        m_lock.reset();
        RecoverSlotFolder(appPath);
        hold();
    }
}

SlotRecovery RecoverSlotFolder(const AnsiString& appPath) {
    SlotRecovery recovery;
    const FilePath folder = slotFolder(appPath);
    if (!IdentifyFolder(folder)) {
        return recovery;
    }
    const SlotFolderLock lock(appPath);
    const FilePath record = FilePathOf(appPath, kIntentRecord);
    if (exists(record)) {
        const RecordReading reading = readRecord(record, appPath);
        if (!reading.refusal.isEmpty()) {
            recovery.refusedRecord =
                QStringLiteral("\"%1\" is not a record of a save that padprog began: %2. It was "
                               "left as it is and nothing was recovered, and no slot is saved "
                               "while it is there. Look at it, and remove it if it is of no use.")
                    .arg(record.text(), reading.refusal);
            return recovery;
        }
        // A record cut short was being written: no file had been renamed yet.
        if (reading.intent) {
            finishSave(folder, appPath, *reading.intent, recovery);
        }
        RemoveFileDurably(record);
    }
    removeLeftovers(appPath, recovery);
    return recovery;
}

void SaveSlotFiles(const AnsiString& appPath, int slot, std::span<const FileContent> files) {
    const SlotFolderLock lock(appPath);
    if (const SlotRecovery recovery = RecoverSlotFolder(appPath);
        !recovery.refusedRecord.isEmpty()) {
        throw FileCreateError(QStringLiteral("Key slot %1 was not saved. %2")
                                  .arg(QString::number(slot), recovery.refusedRecord));
    }
    FileReplace replace(files);
    const std::optional<FolderIdentity> folder = IdentifyFolder(slotFolder(appPath));
    std::vector<StagedFile> staged = folder ? replace.stagedIn(*folder) : std::vector<StagedFile>{};
    // Recovery takes only the slot's own files: one that is a symbolic link to another file of
    // the folder is written outside the record.
    const std::array<QByteArray, kSlotFiles.size()> slotNames = slotFileNames(appPath, slot);
    std::erase_if(staged, [&](const StagedFile& file) {
        return std::find(slotNames.begin(), slotNames.end(), baseNameOf(file.target)) ==
               slotNames.end();
    });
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
