// SPDX-License-Identifier: GPL-3.0-or-later
// Random style sheets coloured whole by the engine and by the lexers before the long-line work
// (tests/oracle/ReferenceLexer.cpp, a process of its own): the same styles, fold levels and line
// states, byte for byte. The texts are made of the pieces the CSS lexer's fast paths turn on
// (comments, strings and their escapes, words the keyword lists know, values, blanks, line ends
// of every kind, characters of more than a byte and bytes that begin none), in each of the
// lexer's dialects.
#include "Colouring.h"
#include "TestSupport.h"
#include "editor/LanguageDefinition.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <random>

using S = QsciScintillaBase;

namespace {

// A text of about bytes bytes of pieces picked at random, and some of the language's keywords.
QByteArray RandomSheet(std::mt19937 &random, const TSciLangItem &css, int bytes)
{
    // Pieces are joined with nothing between them, so neighbours also form tokens that are not
    // listed: "/" followed by "*" opens a comment, and "a" followed by "x1" makes the word "ax1".
    // The last entry is a C string of length zero standing for one NUL byte, so code that adds a
    // piece has to handle it apart from the others.
    static const char *const pieces[] = {"{",
                                         "}",
                                         ":",
                                         "::",
                                         ";",
                                         ",",
                                         ".",
                                         "#",
                                         "!",
                                         "@",
                                         "*",
                                         ">",
                                         "+",
                                         "~",
                                         "|",
                                         "=",
                                         "[",
                                         "]",
                                         "(",
                                         ")",
                                         "/*",
                                         "*/",
                                         "*",
                                         "/",
                                         "//",
                                         "\"",
                                         "'",
                                         "\\",
                                         "\\\"",
                                         "\\'",
                                         " ",
                                         "  ",
                                         "\t",
                                         "\n",
                                         "\r\n",
                                         "\r",
                                         "\n\n",
                                         "$v",
                                         "@v",
                                         "&",
                                         "-",
                                         "_",
                                         "a",
                                         "x1",
                                         "12px",
                                         "#fff",
                                         "url(",
                                         "//x",
                                         "important",
                                         "!important",
                                         "@media",
                                         "@import",
                                         "media",
                                         "hover",
                                         "before",
                                         "not(",
                                         "caf\xc3\xa9",
                                         "\xe2\x82\xac",
                                         "\xf0\x9f\x98\x80",
                                         "\xff",
                                         "\xc3",
                                         "\xe2\x82",
                                         "\x80",
                                         "\0"};
    // Holds only pointers into the language definition's own keyword strings; the bytes are copied
    // when a word is added to the text.
    std::vector<const char *> words;
    for (const TSciKeywords &list : css.Keywords)
        for (const char *word : list.Keywords)
            words.push_back(word);
    QByteArray text;
    // The size is tested before each piece, so the text may run past bytes by part of its last
    // piece. With bytes of 1 and "@import" drawn first, the result is 7 bytes long.
    while (text.size() < bytes) {
        // About one piece in five is a keyword. The test for an empty list comes first, because
        // the modulo below would otherwise divide by zero.
        if (!words.empty() && random() % 5 == 0) {
            text += words[random() % words.size()];
        } else {
            const char *piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
            // Built from a pointer, a QByteArray ends at the first NUL, so the "\0" piece would
            // add nothing; it is added as an explicit single byte.
            text += *piece ? QByteArray(piece) : QByteArray(1, '\0');
        }
    }
    return text;
}

} // namespace

// Each row first builds all its texts and requests, has the reference process answer them in one
// go, then colours the same texts in one editor and compares them index by index.
class TestLexerDiff : public QObject {
    Q_OBJECT
private slots:
    void RandomSheetsColourAsTheEngineBefore_data()
    {
        // The value is the name of the lexer property that switches the dialect on. Plain CSS has
        // an empty one, which the test takes to mean that no property is set on either side.
        QTest::addColumn<QByteArray>("property");
        QTest::newRow("CSS") << QByteArray();
        QTest::newRow("SCSS") << QByteArray("lexer.css.scss.language");
        QTest::newRow("Less") << QByteArray("lexer.css.less.language");
        QTest::newRow("HSS") << QByteArray("lexer.css.hss.language");
    }

    void RandomSheetsColourAsTheEngineBefore()
    {
        QFETCH(QByteArray, property);
        const TSciLangItem &css = *FindLanguage(QString::fromLatin1(LanguageName::Css));
        // The seed comes from the row's property, so the dialects do not simply repeat one
        // another's texts. Sizes and pieces are drawn from this one generator, so an added or
        // removed draw changes everything after it.
        std::mt19937 random(static_cast<unsigned>(qHash(property)) + 7);
        std::vector<QByteArray> texts;
        QByteArray requests;
        // Texts 0, 10, 20 and so on ask for 40000 bytes, 40 of the 400; the others ask for 1 to
        // 3000.
        for (int n = 0; n < 400; ++n) {
            // Mostly short texts, some of tens of kilobytes (past the lexer's and folder's
            // blocks of 4096 bytes).
            texts.push_back(RandomSheet(
                random, css, n % 10 == 0 ? 40000 : 1 + static_cast<int>(random() % 3000)));
            QByteArray request = ReferenceLexerRequest(css, texts.back());
            // The property line goes in right after the request's first line, for example "P
            // lexer.css.scss.language 1". The engine gets the same property and value further
            // down; the two must agree or the dialects compared would differ.
            if (!property.isEmpty())
                request.insert(request.indexOf('\n') + 1, "P " + property + " 1\n");
            requests += request;
        }
        QString error;
        const std::vector<TColouring> references =
            ReferenceColourings(QStringLiteral(QUARN_REFERENCE_LEXER), requests, texts, &error);
        // Checked before the loop, which indexes references by the position of the text and would
        // read past the end if answers were missing.
        QVERIFY2(references.size() == texts.size(), qPrintable(error));
        TScintilla e;
        for (size_t i = 0; i < texts.size(); ++i) {
            const QByteArray &text = texts[i];
            const TColouring &reference = references[i];
            // The editor is shared by all the texts of a row, so the previous one has to go before
            // the next is added.
            e.Send(S::SCI_CLEARALL);
            // The length is passed along because the texts can contain NUL bytes.
            e.Send(S::SCI_ADDTEXT, static_cast<uptr_t>(text.size()),
                   reinterpret_cast<sptr_t>(text.constData()));
            e.SetSelectedLanguage(QString::fromLatin1(LanguageName::Css));
            // Set before the colouring is asked for, so that the lexer already works in the row's
            // dialect.
            if (!property.isEmpty())
                e.SendText(S::SCI_SETPROPERTY, property.constData(), "1");
            // An end of -1 means the end of the document, so the whole text is coloured in one
            // pass before the results are read.
            e.Send(S::SCI_COLOURISE, 0, -1);
            const TColouring now = EngineColouring(e);
            // Stays -1 while the styles agree; the loop stops at the first byte that differs,
            // since later differences often just follow from it.
            int first = -1;
            for (qsizetype b = 0; b < text.size() && first < 0; ++b)
                if (now.Styles[b] != reference.Styles[b])
                    first = static_cast<int>(b);
            if (first >= 0)
                QFAIL(qPrintable(
                    QStringLiteral("text %1: style at %2: %3, before %4, text there: %5")
                        .arg(i)
                        .arg(first)
                        .arg(int(now.Styles[first]))
                        .arg(int(reference.Styles[first]))
                        .arg(QString::fromLatin1(text.mid(std::max(0, first - 30), 60).toHex()))));
            // Compared after the styles, which the folder works from, so that a styling difference
            // is reported as such. Comparing the whole containers also catches a differing number
            // of lines.
            QVERIFY2(now.Levels == reference.Levels,
                     qPrintable(QStringLiteral("text %1: fold levels").arg(i)));
            QVERIFY2(now.LineStates == reference.LineStates,
                     qPrintable(QStringLiteral("text %1: line states").arg(i)));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestLexerDiff)
#include "test_lexerdiff.moc"
