// SPDX-License-Identifier: GPL-3.0-or-later
// Load then save gives back exactly the bytes that went in, for any bytes, also where a
// multi-byte sequence or a line end straddles the transfer's chunk boundary.
#include "FuzzSupport.h"

#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static TScintilla *editor = [] {
        auto *e = new TScintilla;
        e->SetStreamer(std::make_unique<TSciStreamDefault>());
        return e;
    }();

    // The first byte chooses whether the input is placed across the chunk boundary.
    QByteArray bytes;
    if (size > 0 && (data[0] & 1)) {
        const int before = static_cast<int>(TransferChunkSize) - (data[0] >> 1) % 8;
        bytes = QByteArray(before, 'a');
    }
    bytes.append(reinterpret_cast<const char *>(data), static_cast<int>(size));

    const QString in = dir.filePath("in"), out = dir.filePath("out");
    {
        QFile f(in);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(bytes) == bytes.size());
    }
    editor->Send(QsciScintillaBase::SCI_SETSAVEPOINT);
    editor->LoadDocumentFile(in);
    FUZZ_CHECK(editor->Text() == bytes);
    editor->SaveDocumentFile(out);
    FUZZ_CHECK(ReadAll(out) == bytes);
    FUZZ_CHECK(editor->Send(QsciScintillaBase::SCI_GETCODEPAGE) == QsciScintillaBase::SC_CP_UTF8);
    return 0;
}
