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
