// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML/PHP lexer steps over runs of bytes that change nothing but its bookkeeping: random and
// mutated documents must colour as the same lexer colours them byte by byte (the engine's lexer
// with html-fast-paths.patch taken back out, in a process of its own: baseline_lexer). Each
// document is coloured whole and in passes that end at random places, as the window colours a
// document in slices and on demand; styles, fold levels and line states are compared, every line
// included.
//
// More documents by hand:
//   QUARN_LEXERRUNS_DOCUMENTS   documents of each kind (default 400, a tenth under the sanitizers)
//   QUARN_LEXERRUNS_SEED        added to each kind's seed (default 0)
#include "Colouring.h"
#include "TestSupport.h"
#include "editor/LanguageDefinition.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

using S = QsciScintillaBase;

namespace {

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Pieces of PHP, HTML, XML and script text, and of what ends or breaks them: the lexer's states
// and the bytes its runs stop at, side by side.
const char *const Tokens[] = {
    "<?php ",
    "<?php\n",
    "<?= ",
    "?>",
    "<?xml version=\"1.0\"?>",
    "<%",
    "%>",
    "<",
    ">",
    "</",
    "/>",
    "<!--",
    "-->",
    "<!DOCTYPE html>",
    "<![CDATA[",
    "]]>",
    "<script>",
    "<script type=\"text/javascript\">",
    "</script>",
    "<style>",
    "</style>",
    "<div class=\"a b\" id='x'>",
    "</div>",
    "<a href=",
    "<input ",
    "<br/>",
    "&amp;",
    "&#x20;",
    "&",
    ";",
    "=",
    "\"",
    "'",
    "\\",
    "\\\"",
    "\\'",
    "$",
    "$var",
    "$_GET",
    "${",
    "{$",
    "{",
    "}",
    "(",
    ")",
    "[",
    "]",
    ",",
    ".",
    ":",
    "::",
    "->",
    "=>",
    "!",
    "?",
    "%",
    "*",
    "/",
    "/*",
    "*/",
    "/**",
    "//",
    "#",
    "# region",
    "#endregion",
    "<<<EOT\n",
    "\nEOT;\n",
    "\nEOT\n",
    "<<<'NOW'\n",
    "\nNOW;\n",
    " ",
    "  ",
    "    ",
    "\t",
    "\n",
    "\n",
    "\r\n",
    "\r",
    "\v",
    "\f",
    "function",
    "echo",
    "if",
    "else",
    "while",
    "return",
    "class",
    "new",
    "var",
    "null",
    "foo",
    "bar_baz",
    "x1",
    "123",
    "0x1F",
    ".5",
    "1e-3",
    "-",
    "+",
    "@",
    "^",
    "|",
    "~",
    "`",
    "\xc3\xa9",
    "\xe2\x82\xac",
    "\xf0\x9f\x98\x80",
    "\x80",
    "\xff",
    "\x7f",
    "\0",
    "--",
    "'use strict';",
    "\"str $a {$b} ${c}\"",
};

QByteArray TokenSoup(std::mt19937 &rng, qsizetype size)
{
    std::uniform_int_distribution<size_t> pick(0, std::size(Tokens) - 1);
    QByteArray text;
    while (text.size() < size) {
        const char *token = Tokens[pick(rng)];
        // "\0" is the one token of a byte that strlen cannot measure.
        text += token[0] ? QByteArray(token) : QByteArray(1, '\0');
    }
    return text;
}

// Bytes from the few that begin and end the lexer's states.
QByteArray ByteSoup(std::mt19937 &rng, qsizetype size)
{
    static const QByteArray alphabet =
        QByteArrayLiteral("<?php>!-/'\"\\$ {}\n\r\tax#*%=&;:[]._9\xc3\xa9");
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QByteArray text;
    for (qsizetype i = 0; i < size; ++i)
        text += alphabet[pick(rng)];
    return text;
}

// Documents such as the window opens, written here, for the mutations to start from.
const char *const Samples[] = {
    // Each in parentheses: one document of several literals.
    ("<?php\n/**\n * A class.\n */\nclass A extends B {\n    // a comment ?> ends PHP\n"
     "    public function f($x, $y = 'a\\'b') {\n        # another\n        $s = \"v $x {$y} "
     "${z}\\n\";\n"
     "        return <<<EOT\nheredoc $x\n  EOT;\nEOT;\n    }\n}\n$n = "
     "<<<'NOW'\nnowdoc\nNOW;\n?>\n"),
    ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>T &amp; "
     "t</title>\n"
     "<style>\nbody { color: red; }\n</style>\n<script type=\"text/javascript\">\n// line\n"
     "var a = \"x\\\"y\", b = 'z'; /* block */ if (a < b) { a = /re+/g; }\n</script>\n</head>\n"
     "<body><!-- a comment -->\n<p class='c' id=x data-n=12>Text <b>bold</b> &#169; "
     "caf\xc3\xa9</p>\n"
     "<?php echo $title; ?>\n<input type=\"text\" value=\"<?= $v ?>\"/>\n</body>\n</html>\n"),
    ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [\n<!ENTITY e \"v\">\n]>\n"
     "<r xmlns:x=\"urn:x\">\n  <x:item id=\"1\">text &e; more</x:item>\n  <![CDATA[ raw <b> ]]>\n"
     "  <!-- note -->\n  <empty/>\n</r>\n"),
    ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">\n"
     "<path d=\"M0 0L10 10\" style=\"fill:none\"/>\n</svg>\n"),
};

QByteArray Mutated(std::mt19937 &rng, const QByteArray &start, int edits)
{
    QByteArray text = start;
    std::uniform_int_distribution<size_t> pickToken(0, std::size(Tokens) - 1);
    for (int n = 0; n < edits; ++n) {
        const qsizetype size = text.size();
        const qsizetype at = size ? std::uniform_int_distribution<qsizetype>(0, size)(rng) : 0;
        const qsizetype len =
            std::uniform_int_distribution<qsizetype>(0, std::min<qsizetype>(64, size - at))(rng);
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0:
            text.remove(at, len);
            break;
        case 1:
            text.insert(std::uniform_int_distribution<qsizetype>(0, size)(rng), text.mid(at, len));
            break;
        case 2: {
            const char *token = Tokens[pickToken(rng)];
            text.insert(at, token[0] ? QByteArray(token) : QByteArray(1, '\0'));
            break;
        }
        case 3:
            if (at < size)
                text[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            break;
        default:
            text.insert(at, ByteSoup(rng, len / 4 + 1));
            break;
        }
    }
    return text;
}

// Where a colouring in passes stops between them: at random places, most inside lines. Two
// faults of the lexer as Debian ships it keep some places out (the window's passes end at line
// ends, where neither happens): between "?" or "%" and ">", the lexer reads the ">" past the
// pass's end and colours it, and where the block that ends there was opened inside a PHP word,
// the pass ends in that word two bytes before its segment begins, and classifying it never
// ends; and where a pass ends inside the line that closes a heredoc, the lexer jumps past the
// pass's end by nearly its length. Texts with a heredoc stop at line ends only. So do all under
// the sanitizers, whose build keeps the engine's own checks: inside a line a pass of that lexer
// can also colour backwards, which they stop at.
std::vector<qsizetype> PassEnds(std::mt19937 &rng, const QByteArray &text)
{
    std::vector<qsizetype> ends;
    const qsizetype size = text.size();
    const bool lineEndsOnly = SanitizedBuild || text.contains("<<<");
    const int n = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int i = 0; i < n && size > 1; ++i) {
        qsizetype end = std::uniform_int_distribution<qsizetype>(1, size - 1)(rng);
        while (lineEndsOnly && end < size && text[end - 1] != '\n' && text[end - 1] != '\r')
            ++end;
        if (end < size && !((text[end - 1] == '?' || text[end - 1] == '%') && text[end] == '>'))
            ends.push_back(end);
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

// The engine's colouring of text in passes that end at ends (none: whole), each begun at the
// start of the line the colouring has reached, as the window's slices begin.
TColouring EngineInPasses(const QByteArray &text, std::vector<qsizetype> ends)
{
    TScintilla e;
    // Added with its length: SCI_SETTEXT would stop at a NUL byte.
    e.Send(S::SCI_ADDTEXT, static_cast<uptr_t>(text.size()),
           reinterpret_cast<sptr_t>(text.constData()));
    e.SetSelectedLanguage(QString::fromLatin1(LanguageName::Php));
    ends.push_back(-1);
    for (const qsizetype end : ends) {
        // An end already coloured asks for nothing (see the reference lexer's passes).
        if (end != -1 && end <= e.Send(S::SCI_GETENDSTYLED))
            continue;
        const sptr_t line =
            e.Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(e.Send(S::SCI_GETENDSTYLED)));
        e.Send(S::SCI_COLOURISE,
               static_cast<uptr_t>(e.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line))),
               static_cast<sptr_t>(end));
    }
    return EngineColouring(e);
}

// The first difference between two colourings of text, empty where there is none.
QString Difference(const TColouring &now, const TColouring &before, const QByteArray &text)
{
    for (qsizetype i = 0; i < std::min(now.Styles.size(), before.Styles.size()); ++i)
        if (now.Styles[i] != before.Styles[i])
            return QStringLiteral("style at %1: %2, before %3, text there (hex): %4")
                .arg(i)
                .arg(int(static_cast<unsigned char>(now.Styles[i])))
                .arg(int(static_cast<unsigned char>(before.Styles[i])))
                .arg(QString::fromLatin1(text.mid(std::max<qsizetype>(0, i - 20), 40).toHex()));
    if (now.Styles.size() != before.Styles.size())
        return QStringLiteral("%1 styles, before %2")
            .arg(now.Styles.size())
            .arg(before.Styles.size());
    if (now.Levels.size() != before.Levels.size())
        return QStringLiteral("%1 lines, before %2")
            .arg(now.Levels.size())
            .arg(before.Levels.size());
    for (size_t l = 0; l < now.Levels.size(); ++l) {
        if (now.Levels[l] != before.Levels[l])
            return QStringLiteral("fold level of line %1: %2, before %3")
                .arg(l)
                .arg(now.Levels[l], 0, 16)
                .arg(before.Levels[l], 0, 16);
        if (now.LineStates[l] != before.LineStates[l])
            return QStringLiteral("line state of line %1: %2, before %3")
                .arg(l)
                .arg(now.LineStates[l])
                .arg(before.LineStates[l]);
    }
    return {};
}

} // namespace

class TestLexerRuns : public QObject {
    Q_OBJECT

private slots:
    void ColoursAsTheLexerByteByByte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<unsigned>("seed");
        // Short documents of every state, long lines that pass through the points a pass records
        // inside them (every few kilobytes), bytes that end states at once, and mutations of
        // whole documents.
        QTest::newRow("tokens") << QStringLiteral("tokens") << 1u;
        QTest::newRow("long lines") << QStringLiteral("long") << 2u;
        QTest::newRow("bytes") << QStringLiteral("bytes") << 3u;
        QTest::newRow("mutated") << QStringLiteral("mutated") << 4u;
    }

    void ColoursAsTheLexerByteByByte()
    {
        QFETCH(QString, kind);
        QFETCH(unsigned, seed);
        seed += static_cast<unsigned>(EnvInt("QUARN_LEXERRUNS_SEED", 0));
        const int documents = EnvInt("QUARN_LEXERRUNS_DOCUMENTS", SanitizedBuild ? 40 : 400);
        std::mt19937 rng(seed);
        const TSciLangItem &php = *FindLanguage(QString::fromLatin1(LanguageName::Php));

        struct TCase {
            QByteArray Text;
            std::vector<qsizetype> Ends;
        };
        std::vector<TCase> cases;
        for (int d = 0; d < documents; ++d) {
            QByteArray text;
            if (kind == QLatin1String("tokens")) {
                text = TokenSoup(rng, std::uniform_int_distribution<qsizetype>(0, 3000)(rng));
            } else if (kind == QLatin1String("long")) {
                text = TokenSoup(rng, std::uniform_int_distribution<qsizetype>(8000, 40000)(rng));
                // Most line ends gone: lines of many kilobytes.
                text.replace('\n', ' ');
                text.replace('\r', ' ');
                text.insert(std::uniform_int_distribution<qsizetype>(0, text.size())(rng), '\n');
                // No heredocs, so that passes end inside these lines (see PassEnds).
                text.replace("<<<", "<< ");
            } else if (kind == QLatin1String("bytes")) {
                text = ByteSoup(rng, std::uniform_int_distribution<qsizetype>(0, 2000)(rng));
            } else {
                const QByteArray start = Samples[d % std::size(Samples)];
                text = Mutated(rng, start.repeated(1 + d % 3),
                               std::uniform_int_distribution<int>(1, 12)(rng));
            }
            cases.push_back({text, {}});
            cases.push_back({text, PassEnds(rng, text)});
        }

        QByteArray requests;
        for (const TCase &c : cases)
            requests += ReferenceLexerRequest(php, c.Text, c.Ends);
        QString error;
        const QByteArray answers =
            ReferenceLexerAnswers(QStringLiteral(QUARN_BASELINE_LEXER), requests, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        qsizetype at = 0;
        qint64 bytes = 0;
        for (size_t n = 0; n < cases.size(); ++n) {
            const TCase &c = cases[n];
            std::int32_t lines = 0;
            QVERIFY(at + 4 <= answers.size());
            std::memcpy(&lines, answers.constData() + at, 4);
            at += 4;
            const TColouring before = ReferenceLexerAnswer(answers, at, c.Text.size(), lines);
            const QString d = Difference(EngineInPasses(c.Text, c.Ends), before, c.Text);
            if (!d.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1, seed %2, document %3 (%4 bytes, %5): %6")
                                     .arg(kind)
                                     .arg(seed)
                                     .arg(n / 2)
                                     .arg(c.Text.size())
                                     .arg(c.Ends.empty()
                                              ? QStringLiteral("whole")
                                              : QStringLiteral("%1 passes").arg(c.Ends.size() + 1))
                                     .arg(d)));
            bytes += c.Text.size();
        }
        QCOMPARE(at, answers.size());
        qInfo("%zu colourings, %lld bytes, 0 differences", cases.size(),
              static_cast<long long>(bytes));
    }
};

QTEST_MAIN(TestLexerRuns)
#include "test_lexerruns.moc"
