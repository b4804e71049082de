// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class TScintilla;

// Moves bytes between a file and the editor's current document unchanged, in chunks through
// one buffer.
class TSciStreamDefault {
public:
    static constexpr std::size_t ChunkSize = 0x80000;
    // The largest file the editor takes. The engine counts positions in 32-bit integers and
    // keeps one byte more than the text: a document of 2 GiB or more shows as junk or aborts
    // inside the engine.
    static constexpr std::int64_t MaxFileSize = 0x7FFFFFFF - 1;
    using TSink = std::function<void(const char *data, std::size_t size)>;

    TSciStreamDefault();

    // Appends everything readable from fd to the document and returns the hash of the bytes
    // read. A failed read raises EFileError: it is never taken for the end of the file. So does
    // a file that grows past MaxFileSize while it is read (files whose size is not known
    // beforehand, such as those under /proc).
    std::uint64_t TransferIn(TScintilla &editor, int fd, const QString &path);
    // Hands the whole document to sink, chunk by chunk, and returns the hash of the bytes.
    std::uint64_t TransferOut(TScintilla &editor, const TSink &sink);

    // The error for a file over MaxFileSize.
    static QString TooLargeText(const QString &path);

private:
    // One byte more than a chunk: the engine ends a range with NUL. Left uninitialised, so that
    // its pages cost nothing until a file is first read or written.
    std::unique_ptr<char[]> FBuffer;
};
