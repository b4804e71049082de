// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with the unpatched engine's headers, where the macro Scintilla names that engine's
// own namespace.
#include "tests/oracle/UnpatchedEngine.h"

#include <algorithm>
#include <cstdlib>
#include <forward_list>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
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

// The platform services the document core calls: its own checks, where a build keeps them,
// stop the test as they stop the program; its debugging output goes nowhere.
void Scintilla::Platform::Assert(const char *, const char *, int)
{
    std::abort();
}

void Scintilla::Platform::DebugPrintf(const char *, ...) {}

std::vector<long long> UnpatchedBraceMatches(const std::string &text, const std::string &styles,
                                             long long endStyled, int codePage)
{
    auto document = std::make_unique<Scintilla::Document>(SC_DOCUMENTOPTION_DEFAULT);
    document->SetDBCSCodePage(codePage);
    document->InsertString(0, text.data(), static_cast<Sci::Position>(text.size()));
    document->StartStyling(0, '\xff');
    document->SetStyles(static_cast<Sci_Position>(styles.size()), styles.data());
    document->StartStyling(static_cast<Sci_Position>(endStyled), '\xff');
    std::vector<long long> matches;
    for (Sci::Position position = 0; position <= document->Length(); ++position)
        matches.push_back(document->BraceMatch(position, 0));
    return matches;
}

std::vector<long long> UnpatchedLineStarts(const std::vector<TInsertion> &insertions, bool utf8,
                                           bool unicodeLineEnds)
{
    Scintilla::CellBuffer buffer(true, false);
    buffer.SetUTF8Substance(utf8);
    buffer.SetLineEndTypes(unicodeLineEnds ? SC_LINE_END_TYPE_UNICODE : SC_LINE_END_TYPE_DEFAULT);
    for (const TInsertion &insertion : insertions) {
        bool startSequence = false;
        buffer.InsertString(static_cast<Sci::Position>(insertion.Position), insertion.Text.data(),
                            static_cast<Sci::Position>(insertion.Text.size()), startSequence);
    }
    std::vector<long long> starts;
    for (Sci::Line line = 0; line <= buffer.Lines(); ++line)
        starts.push_back(buffer.LineStart(line));
    return starts;
}

std::vector<long long> UnpatchedStyleAnswers(const std::vector<TBufferChange> &changes)
{
    Scintilla::CellBuffer buffer(true, false);
    std::vector<long long> answers;
    for (const TBufferChange &change : changes) {
        bool startSequence = false;
        const auto position = static_cast<Sci::Position>(change.Position);
        const auto length = static_cast<Sci::Position>(change.Length);
        switch (change.Kind) {
        case 'i':
            buffer.InsertString(position, std::string(change.Length, 'x').data(), length,
                                startSequence);
            break;
        case 'd':
            buffer.DeleteChars(position, length, startSequence);
            break;
        case 'a':
            answers.push_back(buffer.SetStyleAt(position, change.Value));
            break;
        case 'f':
            answers.push_back(buffer.SetStyleFor(position, length, change.Value));
            break;
        default: {
            // This buffer sets a run of styles one at a time, as its document did.
            long long first = -1, last = -1;
            for (Sci::Position i = 0; i < length; ++i)
                if (buffer.SetStyleAt(position + i, change.Values[static_cast<size_t>(i)])) {
                    first = first < 0 ? position + i : first;
                    last = position + i;
                }
            answers.push_back(first);
            answers.push_back(last);
        }
        }
    }
    for (Sci::Position position = 0; position < buffer.Length(); ++position)
        answers.push_back(buffer.StyleAt(position));
    return answers;
}
