#pragma once

// The system's rules that give the user at the seat access to the keypad, as `doctor` checks
// them: on Linux the udev rules files. A system without such rules has nothing to check.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One finding about the rules, one line of `doctor`.
struct KeypadAccessRuleFinding {
    enum class Kind : std::uint8_t {
        Gives,   // the rules file `rule` gives the keypad to the user at the seat
        TooLate, // `rule` tags the keypad, but runs after `seatRules`, which acts on the tag
        None,    // no file in `readFolders` gives it; `unread` do, where the system reads none
    };
    Kind kind = Kind::None;
    QString rule{};
    QString seatRules{};
    QStringList readFolders{};
    QStringList unread{};

    // The rules give the keypad to the user; false when none does or one comes too late, which
    // is a problem where the user was refused the keypad, else a warning.
    bool sound() const { return kind == Kind::Gives; }
};

// The findings about the rules below `systemRoot` (a prefix of the system's folders; empty
// for the system's own), in the order they are to be told; none where the system has no
// rules to check. Nothing is thrown: a folder or file that cannot be read holds no rule.
std::vector<KeypadAccessRuleFinding> CheckKeypadAccessRules(const QString& systemRoot);
