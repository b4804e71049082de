// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciStreamDefault.h"

#include "editor/FileError.h"
#include "editor/FileIdentity.h"
#include "editor/TScintilla.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
// Mirrors the engine's text-range argument for SCI_GETTEXTRANGE.
struct TTextRange {
    long cpMin;
    long cpMax;
    char *lpstrText;
};
} // namespace

TSciStreamDefault::TSciStreamDefault() : FBuffer(new char[ChunkSize + 1]) {}

QString TSciStreamDefault::TooLargeText(const QString &path)
{
    return FileErrorText(FileErrorFormat::Open, path,
                         QStringLiteral("The file is too large: this editor takes files below "
                                        "2 GiB (at most %1 bytes).")
                             .arg(MaxFileSize));
}

std::uint64_t TSciStreamDefault::TransferIn(TScintilla &editor, int fd, const QString &path)
{
    TContentHash hash;
    std::int64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, FBuffer.get(), ChunkSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError(FileErrorText(FileErrorFormat::Read, path, errno));
        }
        if (n == 0)
            break;
        total += n;
        if (total > MaxFileSize)
            throw EFileError(TooLargeText(path));
        hash.Add(FBuffer.get(), static_cast<std::size_t>(n));
        editor.Send(QsciScintillaBase::SCI_ADDTEXT, static_cast<uptr_t>(n),
                    reinterpret_cast<sptr_t>(FBuffer.get()));
    }
    return hash.Value();
}

std::uint64_t TSciStreamDefault::TransferOut(TScintilla &editor, const TSink &sink)
{
    TContentHash hash;
    const sptr_t length = editor.Send(QsciScintillaBase::SCI_GETLENGTH);
    for (sptr_t pos = 0; pos < length;) {
        const sptr_t end = std::min<sptr_t>(length, pos + static_cast<sptr_t>(ChunkSize));
        TTextRange range{static_cast<long>(pos), static_cast<long>(end), FBuffer.get()};
        editor.Send(QsciScintillaBase::SCI_GETTEXTRANGE, 0, reinterpret_cast<sptr_t>(&range));
        hash.Add(FBuffer.get(), static_cast<std::size_t>(end - pos));
        sink(FBuffer.get(), static_cast<std::size_t>(end - pos));
        pos = end;
    }
    return hash.Value();
}
