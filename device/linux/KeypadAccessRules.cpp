#include "device/KeypadAccessRules.h"

#include "device/KeypadSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>

namespace {

// The folders udev reads rules files from.
constexpr std::array<const char*, 4> kUdevRuleDirs = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                                      "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
// Where an installation below /usr/local puts the rule; udev does not read it.
constexpr const char* kUnreadUdevRuleDir = "/usr/local/lib/udev/rules.d";
// The rules file that acts on the uaccess tag; a tag set by a file sorting after it comes too
// late.
constexpr const char* kSeatRulesFile = "73-seat-late.rules";

constexpr qint64 kMaxRulesFileBytes = 1 << 20;

bool TagsKeypad(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRulesFileBytes) {
        return false;
    }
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

// The rules files (*.rules) in `dirs` that tag the keypad for uaccess: a rule line naming its
// vendor and product and uaccess. Paths in the order of `dirs`, then by name.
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

// True when the rules file `path` runs after udev acts on the uaccess tag.
bool RunsAfterSeatRules(const QString& path) {
    return QFileInfo(path).fileName() > QLatin1String(kSeatRulesFile);
}

} // namespace

std::vector<KeypadAccessRuleFinding> CheckKeypadAccessRules(const QString& systemRoot) {
    QStringList readDirs;
    for (const char* dir : kUdevRuleDirs) {
        readDirs << systemRoot + QLatin1String(dir);
    }
    const QStringList rules = FindKeypadRuleFiles(readDirs);
    if (rules.isEmpty()) {
        return {{.kind = KeypadAccessRuleFinding::Kind::None,
                 .readFolders = readDirs,
                 .unread = FindKeypadRuleFiles({systemRoot + QLatin1String(kUnreadUdevRuleDir)})}};
    }
    std::vector<KeypadAccessRuleFinding> findings;
    for (const QString& rule : rules) {
        if (RunsAfterSeatRules(rule)) {
            findings.push_back({.kind = KeypadAccessRuleFinding::Kind::TooLate,
                                .rule = rule,
                                .seatRules = QLatin1String(kSeatRulesFile)});
        } else {
            findings.push_back({.kind = KeypadAccessRuleFinding::Kind::Gives, .rule = rule});
        }
    }
    return findings;
}
