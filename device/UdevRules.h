#pragma once

// The udev rule that gives the user at the seat access to the keypad: where udev reads rules
// from, and which rules files there give the keypad the uaccess tag.

#include <QString>
#include <QStringList>
#include <array>

// The folders udev reads rules files from.
inline constexpr std::array<const char*, 4> kUdevRuleDirs = {
    "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
// Where an installation below /usr/local puts the rule; udev does not read it.
inline constexpr const char* kUnreadUdevRuleDir = "/usr/local/lib/udev/rules.d";
// The rules file that acts on the uaccess tag; a tag set by a file sorting after it comes too
// late.
inline constexpr const char* kSeatRulesFile = "73-seat-late.rules";

// The rules files (*.rules) in `dirs` that tag the keypad for uaccess: a rule line naming its
// vendor (ffff) and product (0200) and uaccess. Paths in the order of `dirs`, then by name.
QStringList FindKeypadRuleFiles(const QStringList& dirs);

// True when the rules file `path` runs after udev acts on the uaccess tag.
bool RunsAfterSeatRules(const QString& path);
