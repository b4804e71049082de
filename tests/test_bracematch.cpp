// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's brace matching, which our patch finds by searching the buffer's bytes, beside
// the unpatched engine's walk one character at a time.
#include "tests/oracle/UnpatchedEngine.h"

#include <Qsci/qsciscintillabase.h>

#include <QtTest>

#include <random>
#include <string>
#include <vector>

using S = QsciScintillaBase;

namespace {

// Pieces of text: brackets of every kind the engine pairs, quotes and comment marks (whose
// styles differ from the code around them), line ends, multi-byte UTF-8 characters and
// bytes that are no valid UTF-8.
const char *const Pieces[] = {"(",
                              ")",
                              "[",
                              "]",
                              "{",
                              "}",
                              "<",
                              ">",
                              "x",
                              " ",
                              "\r\n",
                              "'a(b'",
                              "/* } */",
                              "\xc3\xa9",
                              "\xe2\x82\xac",
                              "\xf0\x9f\x98\x80",
                              "\x80",
                              "\xc3",
                              "\xe2\x82"};
// In Shift-JIS a second byte may be a bracket: 0x83 0x7B is one character.
const char *const ShiftJisPieces[] = {"(", ")", "{", "}", "[", "]", "x", "\x83\x7b", "\x83\x5b"};

struct TDocument {
    std::string Text, Styles;
    long long EndStyled = 0;
    // The buffer's gaps: the styles' one, and the text's, which is the same, before it or at
    // the end.
    long long StyleGap = 0, TextGap = 0;
};

TDocument RandomDocument(std::mt19937 &random, int codePage, int pieces)
{
    TDocument d;
    for (int i = 0; i < pieces; ++i) {
        if (codePage == 932)
            d.Text += ShiftJisPieces[random() % (sizeof ShiftJisPieces / sizeof *ShiftJisPieces)];
        else
            d.Text += Pieces[random() % (sizeof Pieces / sizeof *Pieces)];
    }
    // Styles in runs, as a lexer leaves them: a bracket in a string or a comment carries
    // another style than one in code.
    while (d.Styles.size() < d.Text.size())
        d.Styles.append(1 + random() % 12, static_cast<char>(random() % 4));
    d.Styles.resize(d.Text.size());
    const long long length = static_cast<long long>(d.Text.size());
    d.EndStyled = random() % 2 ? length : static_cast<long long>(random() % (length + 1));
    d.StyleGap = static_cast<long long>(random() % (length + 1));
    switch (random() % 3) {
    case 0:
        d.TextGap = d.StyleGap;
        break;
    case 1:
        d.TextGap =
            d.StyleGap < length ? static_cast<long long>(random() % (d.StyleGap + 1)) : d.StyleGap;
        break;
    default:
        d.TextGap = length;
    }
    return d;
}

// The patched engine, as the program reaches it: a document with its gap where asked.
std::vector<long long> PatchedBraceMatches(QsciScintillaBase &engine, const TDocument &d,
                                           int codePage)
{
    const auto length = static_cast<unsigned long>(d.Text.size());
    engine.SendScintilla(S::SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
    engine.SendScintilla(S::SCI_CLEARALL);
    engine.SendScintilla(S::SCI_ADDTEXT, length, d.Text.data());
    // An insertion and a deletion at a place leave both gaps there. Asking for the text as
    // one piece, or for a range across its gap, moves the text's gap alone.
    const auto gap = static_cast<unsigned long>(d.StyleGap);
    engine.SendScintilla(S::SCI_INSERTTEXT, gap, "x");
    engine.SendScintilla(S::SCI_DELETERANGE, gap, 1L);
    if (d.TextGap == static_cast<long long>(length) && d.TextGap != d.StyleGap)
        engine.SendScintilla(S::SCI_GETCHARACTERPOINTER);
    else if (d.TextGap < d.StyleGap)
        engine.SendScintilla(S::SCI_GETRANGEPOINTER, static_cast<unsigned long>(d.TextGap),
                             static_cast<long>(d.StyleGap - d.TextGap + 1));
    engine.SendScintilla(S::SCI_STARTSTYLING, 0UL, 0xffL);
    engine.SendScintilla(S::SCI_SETSTYLINGEX, length, d.Styles.data());
    engine.SendScintilla(S::SCI_STARTSTYLING, static_cast<unsigned long>(d.EndStyled), 0xffL);
    if (engine.SendScintilla(S::SCI_GETGAPPOSITION) != d.TextGap ||
        engine.SendScintilla(S::SCI_GETENDSTYLED) != d.EndStyled)
        return {};
    std::vector<long long> matches;
    for (unsigned long position = 0; position <= length; ++position)
        matches.push_back(engine.SendScintilla(S::SCI_BRACEMATCH, position));
    return matches;
}

} // namespace

class TestBraceMatch : public QObject {
    Q_OBJECT
private slots:
    void SameAnswersAsTheUnpatchedEngine_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<int>("pieces");
        QTest::newRow("UTF-8") << 65001 << 120;
        QTest::newRow("UTF-8, longer") << 65001 << 1500;
        QTest::newRow("single-byte") << 0 << 120;
        QTest::newRow("Shift-JIS, walked by character") << 932 << 120;
    }

    void SameAnswersAsTheUnpatchedEngine()
    {
        // Random documents, styles, ends of styling and gaps: the patched engine answers
        // SCI_BRACEMATCH at every position as the unpatched one does.
        QFETCH(int, codePage);
        QFETCH(int, pieces);
        QsciScintillaBase engine;
        int matched = 0;
        for (unsigned seed = 1; seed <= 120; ++seed) {
            std::mt19937 random(seed);
            const TDocument d = RandomDocument(random, codePage, pieces);
            const std::vector<long long> patched = PatchedBraceMatches(engine, d, codePage);
            QVERIFY2(!patched.empty(), "the gap or the end of styling is not where it was put");
            const std::vector<long long> unpatched =
                UnpatchedBraceMatches(d.Text, d.Styles, d.EndStyled, codePage);
            QCOMPARE(patched.size(), unpatched.size());
            for (size_t p = 0; p < patched.size(); ++p) {
                QVERIFY2(patched[p] == unpatched[p],
                         qPrintable(QStringLiteral("seed %1, position %2: %3, unpatched %4")
                                        .arg(seed)
                                        .arg(p)
                                        .arg(patched[p])
                                        .arg(unpatched[p])));
                matched += patched[p] >= 0;
            }
        }
        // The documents hold matched pairs, not only unmatched brackets.
        QVERIFY(matched > 100);
    }
};

QTEST_MAIN(TestBraceMatch)
#include "test_bracematch.moc"
