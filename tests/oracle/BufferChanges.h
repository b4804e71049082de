// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/oracle/UnpatchedEngine.h"

#include <string>
#include <vector>

// Drives a text buffer (CellBuffer) of either engine, the patched one or the unpatched one built
// in a namespace of its own: the same steps compiled against each one's headers.

// Inserts each text in turn and returns the line starts.
template <typename Buffer>
std::vector<long long> InsertAndListLineStarts(Buffer &buffer,
                                               const std::vector<TInsertion> &insertions)
{
    using Position = decltype(buffer.Length());
    for (const TInsertion &insertion : insertions) {
        bool startSequence = false;
        buffer.InsertString(static_cast<Position>(insertion.Position), insertion.Text.data(),
                            static_cast<Position>(insertion.Text.size()), startSequence);
    }
    std::vector<long long> starts;
    for (decltype(buffer.Lines()) line = 0; line <= buffer.Lines(); ++line)
        starts.push_back(buffer.LineStart(line));
    return starts;
}

// Makes the changes and returns the buffer's answers: for each change of styles whether it
// reported one (setStyles, a run of styles, adds the first and last changed), then every style,
// read one at a time and as a range (-1 where the two disagree).
template <typename Buffer, typename SetStyles>
std::vector<long long> ChangeAndListStyles(Buffer &buffer,
                                           const std::vector<TBufferChange> &changes,
                                           const SetStyles &setStyles)
{
    using Position = decltype(buffer.Length());
    std::vector<long long> answers;
    for (const TBufferChange &change : changes) {
        bool startSequence = false;
        const auto position = static_cast<Position>(change.Position);
        const auto length = static_cast<Position>(change.Length);
        switch (change.Kind) {
        case 'i':
            buffer.InsertString(position, std::string(static_cast<size_t>(length), 'x').data(),
                                length, startSequence);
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
            long long first = -1, last = -1;
            setStyles(position, change.Values, first, last);
            answers.push_back(first);
            answers.push_back(last);
        }
        }
    }
    std::vector<unsigned char> range(static_cast<size_t>(buffer.Length()), 0xff);
    buffer.GetStyleRange(range.data(), 0, buffer.Length());
    for (Position position = 0; position < buffer.Length(); ++position) {
        const char style = buffer.StyleAt(position);
        answers.push_back(style == static_cast<char>(range[static_cast<size_t>(position)]) ? style
                                                                                           : -1);
    }
    return answers;
}
