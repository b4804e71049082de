// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/files/TFileReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class TScintilla;

// Moves bytes between a file and the editor's current document unchanged, in chunks
// (TransferChunkSize) through one buffer.
class TSciStreamDefault {
public:
    using TSink = std::function<void(const char *data, std::size_t size)>;

    TSciStreamDefault();

    // Appends everything the reader gives to the document and returns the hash of the bytes
    // read. The reader's failures (EFileError) pass through.
    std::uint64_t TransferIn(TScintilla &editor, TFileReader &reader);
    // Hands the whole document to sink, chunk by chunk, and returns the hash of the bytes.
    std::uint64_t TransferOut(TScintilla &editor, const TSink &sink);

private:
    // One byte more than a chunk: the engine ends a range with NUL. Left uninitialised, so that
    // its pages cost nothing until a file is first read or written.
    std::unique_ptr<char[]> FBuffer;
};
