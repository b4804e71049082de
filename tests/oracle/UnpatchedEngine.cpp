// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled with the unpatched engine's headers, where the macro Scintilla names that engine's
// own namespace.
#include "tests/oracle/UnpatchedEngine.h"
#include "tests/oracle/BufferChanges.h"

#include <algorithm>
#include <cstdlib>
#include <forward_list>
#include <memory>
#include <stdexcept>
#include <string_view>

// The engine's headers, in the order they need one another.
// clang-format off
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
// clang-format on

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
    return InsertAndListLineStarts(buffer, insertions);
}

std::vector<long long> UnpatchedStyleAnswers(const std::vector<TBufferChange> &changes)
{
    Scintilla::CellBuffer buffer(true, false);
    // This buffer sets a run of styles one at a time, as its document did.
    const auto setStyles = [&buffer](Sci::Position position, const std::string &values,
                                     long long &first, long long &last) {
        for (size_t i = 0; i < values.size(); ++i) {
            const Sci::Position at = position + static_cast<Sci::Position>(i);
            if (buffer.SetStyleAt(at, values[i])) {
                first = first < 0 ? at : first;
                last = at;
            }
        }
    };
    return ChangeAndListStyles(buffer, changes, setStyles);
}
