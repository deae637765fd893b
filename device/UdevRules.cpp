/*
 * Finds the udev rules files that give the keypad the uaccess tag, and tells whether such a file
 * comes after the seat rules file. FindKeypadRuleFiles lists each folder's *.rules files by name
 * and keeps those TagsKeypad accepts. RunsAfterSeatRules compares base names only.
 */
#include "device/UdevRules.h"

#include "device/KeypadSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kMaxRulesFileBytes = 1 << 20;

bool TagsKeypad(const QString& path) {
    QFile file(path);
    // A file that cannot be opened, or is larger than 1 MiB, counts as not tagging the keypad.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRulesFileBytes) {
        return false;
    }
    // Ids become four lowercase hex digits, zero-padded, so 0x200 gives 0200; the match is by
    // substring and ignores case.
    const QString vendor = QString::number(kKeypadIdentity.vendor, 16).rightJustified(4, u'0');
    const QString product = QString::number(kKeypadIdentity.product, 16).rightJustified(4, u'0');
    for (const QByteArray& bytes : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (!line.startsWith(u'#') && line.contains(vendor, Qt::CaseInsensitive) &&
            line.contains(product, Qt::CaseInsensitive) &&
            line.contains(QLatin1String("uaccess"))) {
            return true;
        }
    }
    return false;
}

} // namespace

QStringList FindKeypadRuleFiles(const QStringList& dirs) {
    QStringList found;
    for (const QString& dir : dirs) {
        const QDir folder(dir);
        for (const QString& name :
             folder.entryList({QStringLiteral("*.rules")}, QDir::Files, QDir::Name)) {
            if (TagsKeypad(folder.filePath(name))) {
                found << folder.filePath(name);
            }
        }
    }
    return found;
}

bool RunsAfterSeatRules(const QString& path) {
    // Plain string order of the base name, whatever the folder: 80-keypad.rules sorts after
    // 73-seat-late.rules, 70-keypad.rules before it.
    return QFileInfo(path).fileName() > QLatin1String(kSeatRulesFile);
}
