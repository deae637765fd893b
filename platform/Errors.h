#pragma once

#include <QString>
#include <stdexcept>
#include <string>

// The platform reports failures of its file and conversion calls as exceptions of these
// kinds. Handlers let them escape; the platform's event dispatch catches them and hands the
// message to the application's error display (see TApplication).
class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// A file could not be opened for reading (missing, unreadable, not decodable as a picture).
class FileOpenError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A file could not be created or written.
class FileCreateError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A text could not be converted to a number.
class ConvertError : public PlatformError {
public:
    using PlatformError::PlatformError;
};
