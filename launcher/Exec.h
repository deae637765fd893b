#pragma once

#include <QString>
#include <string>
#include <vector>

// Replaces this process with `program`, given `arguments` (after the program's own name) and
// this process's environment; returns only on failure, with a message naming the program and
// the system's reason.
QString Exec(const QString& program, const std::vector<std::string>& arguments);
