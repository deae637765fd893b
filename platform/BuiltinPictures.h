#pragma once

#include <QString>

// Path of a picture compiled into the program (the pictures a window shows before any file is
// loaded), e.g. BuiltinPicture("keypad/keycap.bmp"). Load it with TPicture::LoadFromFile.
QString BuiltinPicture(const QString& relativePath);
