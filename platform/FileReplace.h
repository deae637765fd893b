#pragma once

#include <QByteArray>
#include <QString>

// Replaces the whole content of `fileName` (creating it if needed) with `bytes`, atomically:
// the bytes go to a temporary file in the same folder, which is flushed to disk and then
// renamed over the file. A failure at any step throws FileCreateError naming the file and
// leaves the old content in place. An existing file keeps its permissions.
void ReplaceFileContent(const QString& fileName, const QByteArray& bytes);
