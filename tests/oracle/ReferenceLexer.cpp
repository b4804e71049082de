// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's lexers as they were before a change, in a process of their own: colours a whole
// text from its start, as a document just loaded is coloured, and writes each byte's style and
// each line's fold level and lexer state. Built against the engine before the long-line work
// (reference_lexer) and with the HTML lexer before its runs were stepped over (baseline_lexer).
//
//   reference_lexer IN OUT
//   reference_lexer --many IN OUT
//
// IN holds a lexer name on the first line, then lines "P key value" (a lexer property),
// "K n words..." (keyword list n) and "C p1 p2..." (colour in passes that end at p1, p2, ...
// before the last pass to the end, each begun at the start of the line the colouring has reached,
// as the editor's SCI_COLOURISE does), then "T length" and exactly length bytes of text. OUT gets
// the styles (one byte per text byte), then per line its fold level and its lexer state (32 bits
// each, this machine's order). With --many, IN holds any number of such requests one after the
// other (a line break after each text), and OUT has for each its number of lines (32 bits) and
// then its answer as above: one process for a whole corpus of files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <forward_list>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The engine's headers, in the order they need one another.
// clang-format off
#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
#include "SciLexer.h"
#include "CharacterCategory.h"
#include "Position.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "CellBuffer.h"
#include "PerLine.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"
#include "LexerModule.h"
// clang-format on

using namespace Scintilla;

extern LexerModule lmHTML;
extern LexerModule lmCss;

// The platform services the document core calls: its own checks stop the process; its
// debugging output goes nowhere.
void Scintilla::Platform::Assert(const char *, const char *, int)
{
    std::abort();
}

void Scintilla::Platform::DebugPrintf(const char *, ...) {}

namespace {

class TReferenceLexing : public LexInterface {
public:
    TReferenceLexing(Document *document, ILexer *lexer) : LexInterface(document)
    {
        instance = lexer;
    }
    ~TReferenceLexing() override { instance->Release(); }
    ILexer &Lexer() { return *instance; }
};

void Write32(std::ofstream &out, int value)
{
    const std::int32_t v = value;
    out.write(reinterpret_cast<const char *>(&v), sizeof v);
}

// Colours one request read from in and writes its answer; false at the end of in.
bool Answer(std::istream &in, std::ofstream &out, bool counted)
{
    std::string lexerName;
    while (lexerName.empty())
        if (!std::getline(in, lexerName))
            return false;
    LexerModule *module = lexerName == "hypertext" ? &lmHTML
                          : lexerName == "css"     ? &lmCss
                                                   : nullptr;
    if (!module) {
        std::fprintf(stderr, "reference_lexer: unknown lexer %s\n", lexerName.c_str());
        std::exit(2);
    }
    auto document = std::make_unique<Document>(SC_DOCUMENTOPTION_DEFAULT);
    document->SetDBCSCodePage(SC_CP_UTF8);
    // The document owns its lexing once given it.
    auto *lexing = new TReferenceLexing(document.get(), module->Create());
    document->SetLexInterface(lexing);
    std::string line;
    std::string text;
    std::vector<Sci::Position> passEnds;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "P") {
            std::string key, value;
            fields >> key;
            std::getline(fields >> std::ws, value);
            lexing->Lexer().PropertySet(key.c_str(), value.c_str());
        } else if (kind == "K") {
            int n = 0;
            std::string words;
            fields >> n;
            std::getline(fields >> std::ws, words);
            lexing->Lexer().WordListSet(n, words.c_str());
        } else if (kind == "C") {
            Sci::Position end = 0;
            while (fields >> end)
                passEnds.push_back(end);
        } else if (kind == "T") {
            std::size_t length = 0;
            fields >> length;
            text.resize(length);
            in.read(text.data(), static_cast<std::streamsize>(length));
            break;
        }
    }
    document->InsertString(0, text.data(), static_cast<Sci::Position>(text.size()));
    passEnds.push_back(-1);
    for (const Sci::Position end : passEnds) {
        // A pass can colour past the end it was given (to a line end, or on to the text's end
        // where the lexer must); an end that is already coloured asks for nothing, as the
        // window's slices and the engine's own colouring on demand ask for nothing then.
        if (end != -1 && end <= document->GetEndStyled())
            continue;
        const Sci::Position from =
            document->LineStart(document->SciLineFromPosition(document->GetEndStyled()));
        document->ModifiedAt(from);
        lexing->Colourise(from, end);
    }

    if (counted)
        Write32(out, static_cast<int>(document->LinesTotal()));
    std::vector<char> styles(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        styles[i] = document->StyleAt(static_cast<Sci::Position>(i));
    out.write(styles.data(), static_cast<std::streamsize>(styles.size()));
    for (Sci::Line l = 0; l < document->LinesTotal(); ++l) {
        Write32(out, document->GetLevel(l));
        Write32(out, document->GetLineState(l));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool many = argc == 4 && std::string(argv[1]) == "--many";
    if (argc != 3 && !many) {
        std::fprintf(stderr, "usage: reference_lexer [--many] IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[many ? 2 : 1], std::ios::binary);
    std::ofstream out(argv[many ? 3 : 2], std::ios::binary);
    if (!many) {
        Answer(in, out, false);
    } else {
        while (Answer(in, out, true)) {
        }
    }
    return out ? 0 : 1;
}
