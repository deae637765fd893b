#pragma once

#include "platform/RunTime.h"

#include <QImage>

// Reads the picture file `file`, a BMP or a GIF by its extension, each time it is called.
// Throws FileOpenError naming the file when it has another extension, cannot be opened or
// holds no picture of its format.
//
// Decoding is what costs, so the last few pictures decoded are kept with the bytes they were
// decoded from: a file read again with the same bytes (a key's picture, at every press and
// release) gives the same picture without being decoded again. The file itself is opened and
// read every time, so a picture that went missing or changed is noticed at that step.
QImage ReadPictureFile(const FilePath& file);
