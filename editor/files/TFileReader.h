// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/files/Posix.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

// The bytes one step of a document's transfer moves through its one buffer, from the file on a
// load and to it on a save; the hash of a file on disk reads in the same steps.
inline constexpr std::size_t TransferChunkSize = std::size_t{512} * 1024;

// A file opened for a load. Only regular files below the size limit are read: a FIFO would block
// until a writer came and a device such as /dev/zero never ends. Files under /proc are regular
// (with size 0) and load; their size is checked while they are read. The file is looked at
// before it is opened, which spares a device the side effects of an open, and again through the
// open descriptor, which is what is read. Every failure raises EFileError.
class TFileReader {
public:
    // The largest file the editor takes. The engine counts positions in 32-bit integers and
    // keeps one byte more than the text: a document of 2 GiB or more shows as junk or aborts
    // inside the engine.
    static constexpr std::int64_t MaxFileSize = 0x7FFFFFFF - 1;

    explicit TFileReader(const QString &path);

    // The file as it was when opened.
    const struct stat &Stat() const { return FStat; }
    // Reads the next bytes into buffer: how many, 0 at the end. A failed read is never taken
    // for the end of the file, and a file that grows past MaxFileSize while it is read fails.
    std::size_t Read(char *buffer, std::size_t size);

    // The error for a file over MaxFileSize.
    static QString TooLargeText(const QString &path);

private:
    void CheckLoadable(const struct stat &st) const;

    QString FPath;
    TFd FFd;
    struct stat FStat = {};
    std::int64_t FTotal = 0;
};
