// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciStreamDefault.h"

#include "editor/TScintilla.h"
#include "editor/files/Files.h"

#include <algorithm>

namespace {
// Mirrors the engine's text-range argument for SCI_GETTEXTRANGE.
struct TTextRange {
    long cpMin;
    long cpMax;
    char *lpstrText;
};
} // namespace

TSciStreamDefault::TSciStreamDefault() : FBuffer(new char[TransferChunkSize + 1]) {}

std::uint64_t TSciStreamDefault::TransferIn(TScintilla &editor, TFileReader &reader)
{
    TContentHash hash;
    while (const std::size_t n = reader.Read(FBuffer.get(), TransferChunkSize)) {
        hash.Add(FBuffer.get(), n);
        // SCI_ADDTEXT inserts at the caret and moves it past the text, so chunks join in the order
        // read; the explicit length lets NUL bytes through.
        editor.Send(QsciScintillaBase::SCI_ADDTEXT, static_cast<uptr_t>(n),
                    reinterpret_cast<sptr_t>(FBuffer.get()));
    }
    return hash.Value();
}

std::uint64_t TSciStreamDefault::TransferOut(TScintilla &editor, const TSink &sink)
{
    TContentHash hash;
    const sptr_t length = editor.Send(QsciScintillaBase::SCI_GETLENGTH);
    // An empty document never enters the loop: sink is not called and the hash is that of no
    // bytes.
    for (sptr_t pos = 0; pos < length;) {
        // Two and a half chunks of text give ends at 1, 2 and 2.5 chunks; the engine's closing NUL
        // lies beyond end - pos, so neither hash nor sink gets it.
        const sptr_t end = std::min<sptr_t>(length, pos + static_cast<sptr_t>(TransferChunkSize));
        TTextRange range{static_cast<long>(pos), static_cast<long>(end), FBuffer.get()};
        editor.Send(QsciScintillaBase::SCI_GETTEXTRANGE, 0, reinterpret_cast<sptr_t>(&range));
        hash.Add(FBuffer.get(), static_cast<std::size_t>(end - pos));
        sink(FBuffer.get(), static_cast<std::size_t>(end - pos));
        pos = end;
    }
    return hash.Value();
}
