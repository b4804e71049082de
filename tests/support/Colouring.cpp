// SPDX-License-Identifier: GPL-3.0-or-later
#include "Colouring.h"

#include "editor/FoldProperties.h"
#include "editor/LanguageDefinition.h"
#include "editor/TScintilla.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

using S = QsciScintillaBase;

namespace {

// SCI_GETSTYLEDTEXT's argument, as the engine declares it.
struct TStyledRange {
    // The engine reads this struct through a bare address, so the order and types of its fields
    // must match the engine's; the compiler cannot check it.
    long First;
    long Last;
    char *Text;
};

} // namespace

TColouring EngineColouring(TScintilla &e)
{
    const qsizetype length = e.TextLength();
    // The engine answers with two bytes per text byte, the character and then its style, and ends
    // with two zero bytes: a text of 3 bytes needs 8.
    QByteArray styled(2 * length + 2, '\0');
    TStyledRange range{0, static_cast<long>(length), styled.data()};
    e.Send(S::SCI_GETSTYLEDTEXT, 0, reinterpret_cast<sptr_t>(&range));
    TColouring c;
    c.Styles.resize(length);
    // Styles sit at the odd offsets: the byte at 1 has its style at 3.
    for (qsizetype i = 0; i < length; ++i)
        c.Styles[i] = styled[2 * i + 1];
    const sptr_t lines = e.Send(S::SCI_GETLINECOUNT);
    for (sptr_t l = 0; l < lines; ++l) {
        c.Levels.push_back(
            static_cast<std::int32_t>(e.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(l))));
        c.LineStates.push_back(
            static_cast<std::int32_t>(e.Send(S::SCI_GETLINESTATE, static_cast<uptr_t>(l))));
    }
    return c;
}

// The lines follow the order Answer in the reference lexer reads them: the name comes first, and T
// last, since reading the text ends the request.
QByteArray ReferenceLexerRequest(const TSciLangItem &language, const QByteArray &text,
                                 const std::vector<qsizetype> &passEnds)
{
    QByteArray request = QByteArray(language.Lexer) + '\n';
    for (const TSciProperty &p : FoldProperties)
        request += QByteArray("P ") + p.Key + ' ' + p.Value + '\n';
    // These follow the fold properties, so for a key in both lists the language's value is set
    // last.
    for (const TSciProperty &p : language.Properties)
        request += QByteArray("P ") + p.Key + ' ' + p.Value + '\n';
    for (const TSciKeywords &list : language.Keywords) {
        request += "K " + QByteArray::number(list.KeywordListNumber);
        for (const char *word : list.Keywords)
            request += QByteArray(" ") + word;
        request += '\n';
    }
    // Without a C line the reader makes just its one pass to the end.
    if (!passEnds.empty()) {
        request += 'C';
        for (const qsizetype end : passEnds)
            request += ' ' + QByteArray::number(end);
        request += '\n';
    }
    // The byte count lets the text hold line breaks of its own: "a\nb" is sent after "T 3". The
    // break after it lets requests be joined, as the reader skips empty lines before a lexer name.
    return request + "T " + QByteArray::number(text.size()) + '\n' + text + '\n';
}

QByteArray ReferenceLexerAnswers(const QString &program, const QByteArray &requests, QString &error)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in")),
                  out = dir.filePath(QStringLiteral("out"));
    QFile f(in);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(requests) != requests.size()) {
        error = QStringLiteral("cannot write the requests for ") + program;
        return {};
    }
    // Closing flushes the requests to disk before the other process opens them.
    f.close();
    QProcess p;
    p.start(program, {QStringLiteral("--many"), in, out});
    // The wait, at most ten minutes, also fails when the program could not be started.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") +
                QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    QFile answers(out);
    if (!answers.open(QIODevice::ReadOnly)) {
        error = program + QStringLiteral(" wrote no answers");
        return {};
    }
    return answers.readAll();
}

TColouring ReferenceLexerAnswer(const QByteArray &bytes, qsizetype &at, qsizetype textLength,
                                qsizetype lines)
{
    TColouring c;
    c.Styles = bytes.mid(at, textLength);
    at += textLength;
    // Each line takes 8 bytes, level then state. A count of -1 never reaches zero, so the loop
    // then runs to the end of bytes, which suits only the last or sole answer.
    for (; lines != 0 && at + 8 <= bytes.size(); at += 8, --lines) {
        std::int32_t level = 0, state = 0;
        std::memcpy(&level, bytes.constData() + at, 4);
        std::memcpy(&state, bytes.constData() + at + 4, 4);
        c.Levels.push_back(level);
        c.LineStates.push_back(state);
    }
    return c;
}

// *error must be empty on entry, because a message left from an earlier call would be taken for a
// failure of this one.
std::vector<TColouring> ReferenceColourings(const QString &program, const QByteArray &requests,
                                            const std::vector<QByteArray> &texts, QString *error)
{
    const QByteArray answers = ReferenceLexerAnswers(program, requests, *error);
    if (!error->isEmpty())
        return {};
    std::vector<TColouring> colourings;
    qsizetype at = 0;
    for (const QByteArray &text : texts) {
        const qsizetype length = text.size();
        std::int32_t lines = 0;
        if (at + 4 + length > answers.size()) {
            *error = QStringLiteral("the answers end early");
            return {};
        }
        // Copied rather than read in place, as the offset may be unaligned: an answer for 3 bytes
        // in 2 lines takes 4 + 3 + 16 = 23 bytes, so the next count starts at 23.
        std::memcpy(&lines, answers.constData() + at, 4);
        at += 4;
        colourings.push_back(ReferenceLexerAnswer(answers, at, length, lines));
    }
    return colourings;
}
