// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class TScintilla;
struct TSciLangItem;

// What a lexer leaves in a document: each byte's style, each line's fold level and lexer state.
struct TColouring {
    QByteArray Styles;
    std::vector<std::int32_t> Levels;
    std::vector<std::int32_t> LineStates;
};

// The editor's colouring as it stands.
TColouring EngineColouring(TScintilla &e);

// The request the reference lexer (tests/oracle/ReferenceLexer.cpp) reads to colour text whole:
// the language's lexer, the fold properties, its own properties and keywords, as the program
// sends them, then the text. With passEnds, in passes that end there before the last.
QByteArray ReferenceLexerRequest(const TSciLangItem &language, const QByteArray &text,
                                 const std::vector<qsizetype> &passEnds = {});

// The answers of a build of the reference lexer (program) to requests, through files in a
// temporary folder; empty, with what went wrong in error, where it fails.
QByteArray ReferenceLexerAnswers(const QString &program, const QByteArray &requests,
                                 QString &error);

// One answer of the reference lexer, read from bytes at at (moved past it): the styles of
// textLength bytes, then lines lines' fold levels and states (-1: as many as bytes hold).
TColouring ReferenceLexerAnswer(const QByteArray &bytes, qsizetype &at, qsizetype textLength,
                                qsizetype lines = -1);

// The reference lexer (program) run once on requests, one after the other (its --many form), and
// each one's answer: texts are the requests' texts in their order. Empty, with *error saying
// why, when the process failed.
std::vector<TColouring> ReferenceColourings(const QString &program, const QByteArray &requests,
                                            const std::vector<QByteArray> &texts, QString *error);
