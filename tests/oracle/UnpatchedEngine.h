// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// Answers of the engine's document core as Debian ships it, without our patches: the
// yardstick for patches that claim to change no answer. Built in a namespace of its own, so
// that it links beside the patched engine, and reached only through these plain types.

// SCI_BRACEMATCH at every position of a document holding text, its bytes styled with styles
// (one per byte) up to endStyled, in the code page given (0 or 65001).
std::vector<long long> UnpatchedBraceMatches(const std::string &text, const std::string &styles,
                                             long long endStyled, int codePage);

// One text inserted at a position of the document as it is then.
struct TInsertion {
    long long Position;
    std::string Text;
};

// The buffer's line starts after the insertions, made in a buffer holding UTF-8 or not, with
// or without the Unicode line ends.
std::vector<long long> UnpatchedLineStarts(const std::vector<TInsertion> &insertions, bool utf8,
                                           bool unicodeLineEnds);

// One change of a buffer's text or styles: Kind 'i' inserts Length bytes, 'd' deletes them, 'a'
// sets the style at Position (SetStyleAt), 'f' sets Length styles from there to Value
// (SetStyleFor), 's' copies Length styles of Values (SetStyles).
struct TBufferChange {
    char Kind;
    long long Position, Length;
    char Value;
    std::string Values;
};

// The unpatched buffer's answers to the changes (for each, whether it reported styles changed
// and, for SetStyles, the first and last changed), followed by every style at the end.
std::vector<long long> UnpatchedStyleAnswers(const std::vector<TBufferChange> &changes);
