#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class TScintilla;

// Moves bytes between a file and the editor's current document unchanged, in chunks through
// one buffer.
class TSciStreamDefault {
public:
    static constexpr std::size_t ChunkSize = 0x80000;
    using TSink = std::function<void(const char *data, std::size_t size)>;

    TSciStreamDefault();

    // Appends everything readable from fd to the document. A failed read raises EFileError:
    // it is never taken for the end of the file.
    void TransferIn(TScintilla &editor, int fd, const QString &path);
    // Hands the whole document to sink, chunk by chunk.
    void TransferOut(TScintilla &editor, const TSink &sink);

private:
    std::vector<char> FBuffer; // one byte more than a chunk: the engine ends a range with NUL
};
