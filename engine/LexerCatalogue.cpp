// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's catalogue of lexers, limited to the lexers this program compiles in: the
// engine's own catalogue names every lexer it ships, which would pull them all into the link.
#include <cstring>
#include <vector>

// The engine's headers, in the order they need one another.
// clang-format off
#include "ILexer.h"
#include "Scintilla.h"
#include "SciLexer.h"

#include "LexerModule.h"
#include "Catalogue.h"
// clang-format on

using namespace Scintilla;

extern LexerModule lmHTML, lmXML, lmPHPSCRIPT, lmCss, lmNull;

namespace {

int nextLanguage = SCLEX_AUTOMATIC + 1;

std::vector<LexerModule *> &Lexers()
{
    static std::vector<LexerModule *> lexers{&lmHTML, &lmXML, &lmPHPSCRIPT, &lmCss, &lmNull};
    return lexers;
}

} // namespace

const LexerModule *Catalogue::Find(int language)
{
    for (const LexerModule *lm : Lexers())
        if (lm->GetLanguage() == language)
            return lm;
    return nullptr;
}

const LexerModule *Catalogue::Find(const char *languageName)
{
    if (!languageName)
        return nullptr;
    for (const LexerModule *lm : Lexers())
        if (lm->languageName && std::strcmp(lm->languageName, languageName) == 0)
            return lm;
    return nullptr;
}

void Catalogue::AddLexerModule(LexerModule *plm)
{
    if (plm->GetLanguage() == SCLEX_AUTOMATIC)
        plm->language = nextLanguage++;
    Lexers().push_back(plm);
}

int Scintilla_LinkLexers()
{
    return 0;
}
