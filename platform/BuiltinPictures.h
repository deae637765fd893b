#pragma once

#include <QImage>
#include <QString>

// The pictures compiled into the program: what a window shows before any file is loaded.
// `name` is the picture's name, e.g. "keypad/keycap" or "editor/keys/KeyQ".

// The picture, made on the program's own bytes (RawPicture.h) without decoding or copying
// them: every image showing it uses the same pixels. Throws FileOpenError naming the picture
// when the program holds no such picture.
QImage BuiltinImage(const QString& name);

// The name a built-in picture goes by where a file name would stand (TPicture::fileName):
// ":/builtin/" followed by `name`.
QString BuiltinPicture(const QString& name);
