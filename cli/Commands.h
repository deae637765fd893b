#pragma once

// The commands of padprog-cli. Each writes its results to the system's output, its errors to
// the error output, and returns the exit status.

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "platform/RunTime.h"

int RunList(const CommandLine& line, CliSystem& system);
int RunProgram(const CommandLine& line, CliSystem& system);
int RunDoctor(const CommandLine& line, CliSystem& system);

// The working directory the command works in: --dir, else the default.
QString WorkDirOf(const CommandLine& line, const CliSystem& system);

// Whether `workDir` holds the log folder of the slot files, as a prepared working directory
// does.
bool HoldsSlotFolder(const QString& workDir);

// The working directory as AppPath: absolute, in the file system's encoding.
AnsiString AppPathOf(const QString& workDir);

// "MOD1 7/Home": the mode and the name of the key that opens `slot`.
QString SlotKeyText(int slot);

// "1 stroke", "2 strokes".
QString StrokeCount(qsizetype count);
