// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes lexed and folded under each language definition, with fold all and the expand
// walks run over them: nothing may crash, hang or change the text.
#include "FuzzSupport.h"

#include "editor/TSciBehaviours.h"
#include "editor/TScintilla.h"

#include <cstdint>
#include <cstdio>

using S = QsciScintillaBase;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TScintilla *editor = new TScintilla;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    editor->Send(S::SCI_CLEARALL);
    editor->Send(S::SCI_ADDTEXT, static_cast<uptr_t>(bytes.size()),
                 reinterpret_cast<sptr_t>(bytes.constData()));
    for (const char *language : {"PHP", "CSS", "null"}) {
        editor->SetSelectedLanguage(QString::fromLatin1(language));
        editor->Behaviours().MarginClick(0, S::SCMOD_CTRL | S::SCMOD_SHIFT, 2);
        const int lines = static_cast<int>(editor->Send(S::SCI_GETLINECOUNT));
        for (int line = 0; line < lines && line < 64; ++line) {
            const int pos = static_cast<int>(editor->Send(S::SCI_POSITIONFROMLINE, line));
            editor->Behaviours().MarginClick(pos, S::SCMOD_CTRL, 2);
            editor->Behaviours().MarginClick(pos, S::SCMOD_SHIFT, 2);
            editor->Behaviours().MarginClick(pos, 0, 2);
        }
        editor->Behaviours().MarginClick(0, S::SCMOD_CTRL | S::SCMOD_SHIFT, 2);
        FUZZ_CHECK(editor->Text() == bytes);
    }
    return 0;
}
