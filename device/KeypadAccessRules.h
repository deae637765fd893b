#pragma once

// The system's rules that give the user at the seat access to the keypad, as `doctor` checks
// them: on Linux the udev rules files. A system without such rules has nothing to check.

#include <QString>
#include <vector>

// One finding about the rules, one line of `doctor`.
struct KeypadAccessRuleFinding {
    // The rules give the keypad to the user; false when none does or one comes too late, which
    // is a problem where the user was refused the keypad, else a warning.
    bool sound = false;
    QString text; // "udev rule: /etc/udev/rules.d/70-padprog.rules"
};

// The findings about the rules below `systemRoot` (a prefix of the system's folders; empty
// for the system's own), in the order they are to be told; none where the system has no
// rules to check. Nothing is thrown: a folder or file that cannot be read holds no rule.
std::vector<KeypadAccessRuleFinding> CheckKeypadAccessRules(const QString& systemRoot);
