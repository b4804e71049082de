// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// A file that could not be read or written. The text is shown to the user as it stands.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A load that ran out of memory inside the engine. The engine does not survive that intact:
// the document it was loading into can only be thrown away and replaced by a fresh one.
class EDocumentLost : public EFileError {
public:
    using EFileError::EFileError;
};

// "Cannot open file "path". reason" and its siblings: the path as given, then the system's text
// for errno, or a reason of our own.
QString FileErrorText(const char *format, const QString &path, int error);
QString FileErrorText(const char *format, const QString &path, const QString &reason);

// The reason given for a FIFO, a socket or the like where a file's bytes are wanted.
QString NotRegularFileReason();

namespace FileErrorFormat {
inline constexpr const char *Open = "Cannot open file \"%1\". %2";
inline constexpr const char *Read = "Cannot read file \"%1\". %2";
inline constexpr const char *Create = "Cannot create file \"%1\". %2";
inline constexpr const char *Write = "Cannot write file \"%1\". %2";
} // namespace FileErrorFormat
