/*
 * Builds the program's working directory. It makes the log and BMP folders, creates any missing
 * slot file for every slot that some key uses in either mode, and copies the picture set into the
 * BMP folder. Problems are collected as text lines in one list instead of stopping at the first
 * one. The exception is a folder that cannot be made, which ends the work before any file is
 * touched.
 */
#include "keypad/WorkingDirectory.h"

#include "keypad/KeypadTable.h"
#include "storage/SlotFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

// An existing path is skipped, so a slot file that holds a macro is never emptied. NewOnly makes
// the open fail rather than truncate if the file appears between the check and the open.
void createEmptyFile(const QString& path, QStringList& problems) {
    if (QFileInfo::exists(path)) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        problems << QStringLiteral("Cannot create \"%1\": %2").arg(path, file.errorString());
    }
}

// Pictures are plain copies; they can be drawn again at any time, so no flush to disk is awaited.
bool copyFile(const QString& from, const QString& to) {
    QFile source(from);
    QFile target(to);
    // If the source cannot be opened, the short-circuit returns before the target is opened, so
    // the target is left untouched. Truncate replaces an older picture of the same name.
    if (!source.open(QIODevice::ReadOnly) ||
        !target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = source.readAll();
    // A write shorter than the data read counts as a failure.
    return target.write(bytes) == bytes.size();
}

void copyPictures(const QString& from, const QString& to, QStringList& problems) {
    const QDir source(from);
    if (!source.exists()) {
        problems << QStringLiteral("The picture set \"%1\" does not exist").arg(from);
        return;
    }
    // Only files at the top of the set are copied, not subfolders. A failed copy is reported and
    // the rest are still copied.
    for (const QString& name : source.entryList(QDir::Files)) {
        if (!copyFile(source.filePath(name), QDir(to).filePath(name))) {
            problems << QStringLiteral("Cannot copy the picture \"%1\" to \"%2\"").arg(name, to);
        }
    }
}

} // namespace

QList<int> SlotsInUse() {
    QList<int> inUse;
    for (const KeypadKey& key : kKeypadKeys) {
        // Each key has one slot per mode, 0 and 1, and a shared slot is listed once. For example,
        // slots 3 and 7 for one key and 7 and 9 for another give 3, 7, 9 after the sort.
        for (const int mode : {0, 1}) {
            if (!inUse.contains(key.slotFor(mode))) {
                inUse.append(key.slotFor(mode));
            }
        }
    }
    std::sort(inUse.begin(), inUse.end());
    return inUse;
}

QStringList PrepareWorkingDirectory(const QString& workDir, const QString& pictureSetDir) {
    QStringList problems;
    const QDir root(workDir);
    for (const char* folder : {"log", "BMP"}) {
        if (!root.mkpath(QString::fromLatin1(folder))) {
            problems
                << QStringLiteral("Cannot create the folder \"%1\"").arg(root.filePath(folder));
        }
    }
    // Without both folders no slot file or picture could be placed, so the remaining steps are
    // skipped.
    if (!problems.isEmpty()) {
        return problems;
    }
    // Slot paths are built from the absolute path, so a relative workDir still names the same
    // files.
    const AnsiString appPath = FilePath(root.absolutePath()).bytes().toStdString();
    for (const int slot : SlotsInUse()) {
        for (const SlotFile file : kSlotFiles) {
            createEmptyFile(SlotFilePath(appPath, file, slot).text(), problems);
        }
    }
    copyPictures(QDir(pictureSetDir).filePath(QStringLiteral("BMP")), root.filePath("BMP"),
                 problems);
    return problems;
}

QString UserWorkingDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("padprog"));
}
