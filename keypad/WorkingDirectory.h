#pragma once

#include <QString>
#include <QStringList>

// Prepares a working directory for the program: the log folder with the three slot files of
// every slot in use (created empty; existing files are never touched) and the BMP folder with
// the picture set (copied from `pictureSetDir`, which holds BMP/; pictures are refreshed).
// Returns the problems met, one clear line each; an empty list means success.
QStringList PrepareWorkingDirectory(const QString& workDir, const QString& pictureSetDir);

// Every slot number that a key uses in either mode, ascending.
QList<int> SlotsInUse();

// The user's working directory, which the padprog command prepares and starts the window
// program in: padprog below the user's data folder, ${XDG_DATA_HOME:-~/.local/share}.
QString UserWorkingDirectory();
