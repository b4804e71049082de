// SPDX-License-Identifier: GPL-3.0-or-later
// Colouring inside long lines: the engine colours from a recorded point near a change and stops
// where its state meets the one recorded before the change. After any sequence of edits, undos
// and redos, the colours, fold levels and lexer states must be those of colouring the whole text
// afresh with the lexers as they were before that patch (the reference lexer, a process of its
// own).
#include "Colouring.h"
#include "TestSupport.h"

#include "editor/FoldProperties.h"
#include "editor/LanguageDefinition.h"
#include "editor/SciColor.h"
#include "editor/TScintilla.h"
#include "tests/oracle/PaintScript.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

using S = QsciScintillaBase;

namespace {

// The sanitizers make the engine and the reference lexer several times slower: there the texts
// are a third as long and the edits a third as many.
constexpr int Slower = SanitizedBuild ? 3 : 1;

// The whole text coloured afresh by the reference lexer, with the language's own properties and
// keywords, as the program sends them.
TColouring Reference(const TSciLangItem &language, const QByteArray &text)
{
    QTemporaryDir dir;
    const QByteArray request = ReferenceLexerRequest(language, text);
    const QString in = dir.filePath(QStringLiteral("in")),
                  out = dir.filePath(QStringLiteral("out"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(request) != request.size())
        qFatal("cannot write the reference lexer's input");
    f.close();
    QProcess p;
    p.start(QStringLiteral(QUARN_REFERENCE_LEXER), {in, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("the reference lexer failed: %s", p.readAllStandardError().constData());
    QFile o(out);
    if (!o.open(QIODevice::ReadOnly))
        qFatal("no output from the reference lexer");
    const QByteArray bytes = o.readAll();
    qsizetype at = 0;
    return ReferenceLexerAnswer(bytes, at, text.size());
}

TColouring Engine(TScintilla &e)
{
    return EngineColouring(e);
}

// Where two colourings part, for the failure message.
QString FirstDifference(const TColouring &a, const TColouring &b, const QByteArray &text)
{
    for (qsizetype i = 0; i < std::min(a.Styles.size(), b.Styles.size()); ++i)
        if (a.Styles[i] != b.Styles[i])
            return QStringLiteral("style at %1 (of %2): %3, reference %4, text there: %5")
                .arg(i)
                .arg(text.size())
                .arg(int(a.Styles[i]))
                .arg(int(b.Styles[i]))
                .arg(QString::fromLatin1(text.mid(std::max<qsizetype>(0, i - 40), 80)));
    if (a.Styles.size() != b.Styles.size())
        return QStringLiteral("lengths differ");
    for (size_t l = 0; l < std::min(a.Levels.size(), b.Levels.size()); ++l) {
        if (a.Levels[l] != b.Levels[l])
            return QStringLiteral("fold level of line %1: %2, reference %3")
                .arg(l)
                .arg(a.Levels[l], 0, 16)
                .arg(b.Levels[l], 0, 16);
        // A lexer writes a line's state at its end: the last line's is whatever edits left there.
        if (a.LineStates[l] != b.LineStates[l] && l + 1 < a.Levels.size())
            return QStringLiteral("lexer state of line %1: %2, reference %3")
                .arg(l)
                .arg(a.LineStates[l])
                .arg(b.LineStates[l]);
    }
    return a.Levels.size() == b.Levels.size() ? QString() : QStringLiteral("line counts differ");
}

// Web text of the kinds that come as one long line, from pieces picked at random; and plain
// text, where a whole line is one style: words, punctuation, tabs, and long stretches of letters
// with no space (as encoded data has), where the engine splits a run at punctuation or anywhere.
enum class TKind { ScriptPage, PhpPage, Xml, Css, Text };

QByteArray Generate(TKind kind, qsizetype size, std::mt19937 &rng, int linesEvery)
{
    static const char *const script[] = {
        "var a1=function(a,b){if(a>b){return a-b;}return [a,b,'s'];};",
        "x=\"q\\\"t\";",
        "/* c { */",
        "// line",
        "r=/a+[/]b/g.test(s);",
        "for(i=0;i<9;i++){s+=i;}",
        "s='</p>';",
        "if(a<b&&c>d)f();",
        "o={k:1,'l':\"v\"};",
        "</script><p class=\"c\">t &amp; u</p><script>",
        "new Date();",
        "typeof x=='undefined'",
        "/*",
        "*/",
        "{",
        "}",
        "'",
        "\"",
        "é",
        "\t"};
    static const char *const php[] = {"<?php echo $a['k']; ?>",
                                      "<div id=\"d\" class='c'>",
                                      "</div>",
                                      "<!-- note -->",
                                      "<?php $s = \"a {$b} c\"; /* c */ ?>",
                                      "<a href=\"x.php?a=1&b=2\">l</a>",
                                      "<br/>",
                                      "<?php if ($x) { ?><b>y</b><?php } ?>",
                                      "<script>var v=1;</script>",
                                      "<style>p{color:red}</style>",
                                      "&nbsp;",
                                      "<?php // c ?>",
                                      "<",
                                      ">",
                                      "\"",
                                      "'",
                                      "<?",
                                      "?>",
                                      "é"};
    static const char *const xml[] = {"<item a=\"1\" b='2'>text</item>",
                                      "<![CDATA[ <x> & ]]>",
                                      "<!-- c -->",
                                      "<e/>",
                                      "<?pi data?>",
                                      "<n:x xmlns:n=\"u\">&lt;</n:x>",
                                      "<!DOCTYPE r [ <!ENTITY e \"v\"> ]>",
                                      "<",
                                      ">",
                                      "\"",
                                      "é"};
    static const char *const css[] = {"body{margin:0;padding:0}",
                                      ".c:hover{color:#fff!important}",
                                      "#id>a::before{content:'x'}",
                                      "@media screen and (max-width:600px){.a{display:none}}",
                                      "a[href^=\"http\"]{b:url(x.png)}",
                                      "/* note */",
                                      "p,li{font:12px/1.5 'A B',sans-serif}",
                                      "@import url(\"a.css\");",
                                      "div .e ~ span + i{z-index:-1}",
                                      "{",
                                      "}",
                                      ":",
                                      ";",
                                      "\"",
                                      "'",
                                      "/*",
                                      "*/",
                                      "é"};
    static const char *const prose[] = {
        "lorem ipsum ",
        "dolor, sit amet; ",
        "wide\tand\ttabbed ",
        "élan ",
        "x-y/z:w ",
        "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODk",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "WiMiWiMiWiMiWiMiWiMiWiMiWiMiWiMiWiMiWiMi",
        " ",
        ".",
        "\t",
        "é"};
    const char *const *pieces = kind == TKind::Css       ? css
                                : kind == TKind::Xml     ? xml
                                : kind == TKind::PhpPage ? php
                                : kind == TKind::Text    ? prose
                                                         : script;
    const size_t count = kind == TKind::Css       ? std::size(css)
                         : kind == TKind::Xml     ? std::size(xml)
                         : kind == TKind::PhpPage ? std::size(php)
                         : kind == TKind::Text    ? std::size(prose)
                                                  : std::size(script);
    QByteArray text = kind == TKind::ScriptPage ? "<!DOCTYPE html><html><head><script>"
                      : kind == TKind::Xml      ? "<?xml version=\"1.0\"?><root>"
                                                : "";
    std::uniform_int_distribution<size_t> pick(0, count - 1);
    // Mostly the longer pieces: the short ones are odd characters, there to unbalance things.
    std::bernoulli_distribution odd(0.08);
    qsizetype sinceBreak = 0;
    while (text.size() < size) {
        size_t i = pick(rng);
        while (!odd(rng) && std::strlen(pieces[i]) < 3)
            i = pick(rng);
        const QByteArray piece = pieces[i];
        text += piece;
        sinceBreak += piece.size();
        if (linesEvery > 0 && sinceBreak > linesEvery) {
            text += '\n';
            sinceBreak = 0;
        }
    }
    return text;
}

const char *const Inserts[] = {"x",    "ab",      " ",         "'",        "\"", "/*",     "*/",
                               "{",    "}",       "<",         ">",        "</", "<?php ", "?>",
                               "<!--", "-->",     "</script>", "<script>", ";",  "\\",     "é",
                               "//",   "<style>", "url(",      ")"};

// A paint script (see PaintScript.h), written step by step.
class TScript {
public:
    QByteArray Text;
    void Msg(unsigned msg, qint64 w, qint64 l = 0)
    {
        Text += "M " + QByteArray::number(msg) + ' ' + QByteArray::number(w) + ' ' +
                QByteArray::number(l) + '\n';
    }
    void String(unsigned msg, qint64 w, const QByteArray &text)
    {
        Text += "T " + QByteArray::number(msg) + ' ' + QByteArray::number(w) + ' ' +
                QByteArray::number(text.size()) + '\n' + text + '\n';
    }
    void Property(const QByteArray &key, const QByteArray &value)
    {
        Text += "P " + QByteArray::number(key.size()) + ' ' + QByteArray::number(value.size()) +
                '\n' + key + value + '\n';
    }
    void Picture(int n) { Text += "G @/" + QByteArray::number(n) + ".png\n"; }
};

// The look the program gives a language (its styles, italics included, lexer, keywords), with a
// line number margin, a caret line and a caret that does not blink; in a font of fixed width, or
// a proportional one, where how a line is split into segments shows.
void Look(TScript &s, const TSciLangItem &language, bool proportional = false)
{
    s.Msg(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    s.Msg(S::SCI_SETCARETPERIOD, 0);
    s.String(S::SCI_STYLESETFONT, S::STYLE_DEFAULT, proportional ? "DejaVu Sans" : "Courier New");
    s.Msg(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 10);
    s.Msg(S::SCI_STYLECLEARALL, 0);
    s.String(S::SCI_SETLEXERLANGUAGE, 0, language.Lexer);
    for (const TSciProperty &p : FoldProperties)
        s.Property(p.Key, p.Value);
    for (const TSciProperty &p : language.Properties)
        s.Property(p.Key, p.Value);
    for (const TSciKeywords &list : language.Keywords) {
        QByteArray words;
        for (const char *word : list.Keywords)
            words += (words.isEmpty() ? "" : " ") + QByteArray(word);
        s.String(S::SCI_SETKEYWORDS, list.KeywordListNumber, words);
    }
    for (const TSciStyle &style : language.Styles) {
        const qint64 n = style.StyleNumber;
        if (style.ForeColor)
            s.Msg(S::SCI_STYLESETFORE, n, SciColorValue(*style.ForeColor));
        if (style.BackColor)
            s.Msg(S::SCI_STYLESETBACK, n, SciColorValue(*style.BackColor));
        s.Msg(S::SCI_STYLESETBOLD, n, style.Bold);
        // Some italics, so that segments ending in italics are drawn too.
        s.Msg(S::SCI_STYLESETITALIC, n, style.Italic || n % 5 == 3);
    }
    s.Msg(S::SCI_SETCARETLINEVISIBLE, 1);
    s.Msg(S::SCI_SETCARETLINEBACK, 0xC0DCC0);
    s.Msg(S::SCI_SETMARGINWIDTHN, 0, 48);
    s.Msg(S::SCI_SETTABWIDTH, 4);
}

// Runs the script here and in the engine before the patch, and compares every picture.
void ComparePictures(const TScript &s, int pictures)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir().mkpath(dir.filePath(QStringLiteral("now")));
    QDir().mkpath(dir.filePath(QStringLiteral("before")));
    QByteArray now = s.Text, before = s.Text;
    now.replace("G @/", "G " + QFile::encodeName(dir.filePath(QStringLiteral("now"))) + '/');
    before.replace("G @/", "G " + QFile::encodeName(dir.filePath(QStringLiteral("before"))) + '/');
    QsciScintillaBase engine;
    ShowForPictures(engine);
    QCOMPARE(RunPaintScript(engine, now), pictures);
    const QString script = dir.filePath(QStringLiteral("script"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(before), before.size());
    f.close();
    QProcess reference;
    reference.start(QStringLiteral(QUARN_REFERENCE_PAINT), {script});
    QVERIFY(reference.waitForFinished(300000));
    QVERIFY2(reference.exitCode() == 0, reference.readAllStandardError().constData());
    for (int n = 0; n < pictures; ++n) {
        const QString name = QString::number(n) + QStringLiteral(".png");
        const QImage a(dir.filePath(QStringLiteral("now/") + name));
        const QImage b(dir.filePath(QStringLiteral("before/") + name));
        QVERIFY(!a.isNull() && !b.isNull());
        if (a != b) {
            dir.setAutoRemove(false);
            QFAIL(qPrintable(
                QStringLiteral("picture %1 differs; both kept in %2").arg(n).arg(dir.path())));
        }
    }
}

} // namespace

class TestLongLines : public QObject {
    Q_OBJECT
private slots:
    void EditsColourAsTheWholeTextColouredAfresh_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("linesEvery"); // 0: one line
        QTest::addColumn<int>("edits");
        QTest::addColumn<bool>("paint"); // colour as a paint does, else all at once
        QTest::addColumn<unsigned>("seed");
        const auto php = QString::fromLatin1(LanguageName::Php);
        const auto css = QString::fromLatin1(LanguageName::Css);
        QTest::newRow("script page, one line")
            << php << int(TKind::ScriptPage) << 400000 << 0 << 160 << true << 1u;
        QTest::newRow("php page, one line")
            << php << int(TKind::PhpPage) << 300000 << 0 << 160 << true << 2u;
        QTest::newRow("php page, long lines")
            << php << int(TKind::PhpPage) << 300000 << 60000 << 160 << true << 3u;
        QTest::newRow("xml, one line")
            << php << int(TKind::Xml) << 300000 << 0 << 160 << false << 4u;
        QTest::newRow("css, one line")
            << css << int(TKind::Css) << 400000 << 0 << 160 << true << 5u;
        QTest::newRow("css, long lines")
            << css << int(TKind::Css) << 300000 << 50000 << 160 << true << 6u;
        QTest::newRow("script page, 5 MB")
            << php << int(TKind::ScriptPage) << 5000000 << 0 << 40 << false << 7u;
        QTest::newRow("css, 3 MB") << css << int(TKind::Css) << 3000000 << 0 << 40 << false << 8u;
    }

    void EditsColourAsTheWholeTextColouredAfresh()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(int, linesEvery);
        QFETCH(int, edits);
        QFETCH(bool, paint);
        QFETCH(unsigned, seed);
        size /= Slower;
        edits /= Slower;
        std::mt19937 rng(seed);
        const TSciLangItem *item = FindLanguage(language);
        QVERIFY(item);
        const QByteArray text = Generate(static_cast<TKind>(kind), size, rng, linesEvery);

        TScintilla e;
        e.resize(800, 400);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.SendText(S::SCI_SETTEXT, 0, text.constData());
        e.Send(S::SCI_EMPTYUNDOBUFFER);
        e.SetSelectedLanguage(language);
        auto colourAll = [&] { e.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_EXPAND); };
        // Colours as the window does: what a paint shows, or everything.
        auto colour = [&] {
            if (paint) {
                e.viewport()->repaint();
                // What a paint shows is coloured by it: the text at the caret at least.
                QVERIFY(e.Send(S::SCI_GETENDSTYLED) >= e.Send(S::SCI_GETCURRENTPOS));
            } else {
                colourAll();
            }
        };
        auto compare = [&](int step) {
            colourAll();
            const QByteArray now = e.Text();
            const QString difference = FirstDifference(Engine(e), Reference(*item, now), now);
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("after edit %1: ").arg(step) + difference));
        };
        colour();
        compare(0);
        std::uniform_int_distribution<size_t> insert(0, std::size(Inserts) - 1);
        std::uniform_int_distribution<int> action(0, 99);
        for (int step = 1; step <= edits; ++step) {
            const sptr_t length = e.TextLength();
            const sptr_t at = std::uniform_int_distribution<sptr_t>(0, length)(rng);
            // Positions inside a character are moved to its start.
            const sptr_t pos =
                e.Send(S::SCI_POSITIONBEFORE, static_cast<uptr_t>(std::min(at + 1, length)));
            const int a = action(rng);
            if (a < 55) {
                e.SendText(S::SCI_INSERTTEXT, static_cast<uptr_t>(pos), Inserts[insert(rng)]);
            } else if (a < 80) {
                const sptr_t end = e.Send(S::SCI_POSITIONRELATIVE, static_cast<uptr_t>(pos),
                                          std::uniform_int_distribution<int>(1, 60)(rng));
                if (end > pos)
                    e.Send(S::SCI_DELETERANGE, static_cast<uptr_t>(pos), end - pos);
            } else {
                const bool undo = a < 90;
                for (int n = std::uniform_int_distribution<int>(1, 5)(rng); n > 0; --n)
                    e.Send(undo ? S::SCI_UNDO : S::SCI_REDO);
            }
            // Several edits between two colourings at times, as typing faster than paints does.
            if (action(rng) < 70) {
                e.Send(S::SCI_GOTOPOS, static_cast<uptr_t>(std::min(pos, e.TextLength())));
                colour();
            }
            if (step % (edits / 8) == 0)
                compare(step);
        }
        compare(edits);
    }

    // Edits on long lines, the view scrolled across them and, in a text of several, down and up
    // them, the caret and selections at their starts, middles and ends and from one line into
    // another, with what is drawn over the text reaching far along them (a translucent
    // selection, an indicator, brace highlights, indentation guides): every picture the same as
    // the engine before the patch draws.
    void PaintsAsTheEngineBeforeDid_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("linesEvery");
        QTest::addColumn<unsigned>("seed");
        const auto php = QString::fromLatin1(LanguageName::Php);
        const auto css = QString::fromLatin1(LanguageName::Css);
        // In a text of several lines the lexers before the patch guess a state at a line's start
        // where the patched ones know it: the pictures are taken with the whole text coloured
        // afresh, so that they compare drawing alone (colouring has a test of its own).
        QTest::newRow("script page, one line")
            << php << int(TKind::ScriptPage) << 300000 << 0 << 11u;
        QTest::newRow("css, one line") << css << int(TKind::Css) << 300000 << 0 << 12u;
        QTest::newRow("php page, long lines")
            << php << int(TKind::PhpPage) << 200000 << 40000 << 13u;
        // Long enough that what lies far past an edit is put aside and brought back as it is
        // seen, selected, cut or scrolled to.
        QTest::newRow("xml, one line of 1 MB") << php << int(TKind::Xml) << 1000000 << 0 << 14u;
        QTest::newRow("php page, six lines of 200 KB")
            << php << int(TKind::PhpPage) << 1200000 << 200000 << 15u;
        QTest::newRow("php page, six lines, proportional font")
            << php << int(TKind::PhpPage) << 1200000 << 200000 << 16u;
        // Plain text: every line one style, split by the engine inside that one run.
        const auto plain = QString::fromLatin1(LanguageName::Plain);
        QTest::newRow("plain text, one line of 1 MB")
            << plain << int(TKind::Text) << 1000000 << 0 << 17u;
        QTest::newRow("plain text, six lines, proportional font")
            << plain << int(TKind::Text) << 1200000 << 200000 << 18u;
    }

    void PaintsAsTheEngineBeforeDid()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(int, linesEvery);
        QFETCH(unsigned, seed);
        std::mt19937 rng(seed);
        const TSciLangItem *item = FindLanguage(language);
        QVERIFY(item);
        QByteArray text = Generate(static_cast<TKind>(kind), size, rng, linesEvery);

        TScript s;
        Look(s, *item, QByteArray(QTest::currentDataTag()).contains("proportional"));
        s.String(S::SCI_SETTEXT, 0, text);
        int pictures = 0;
        s.Picture(pictures++);
        // A position on a character's start, in the text as the script has left it.
        auto boundary = [&](qsizetype pos) {
            pos = std::clamp<qsizetype>(pos, 0, text.size());
            while (pos > 0 && pos < text.size() &&
                   (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
                --pos;
            return pos;
        };
        auto somewhere = [&] {
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
            case 0:
                return boundary(std::uniform_int_distribution<qsizetype>(0, 40)(rng));
            case 1:
                return boundary(text.size() / 2);
            case 2:
                return text.size();
            default:
                return boundary(std::uniform_int_distribution<qsizetype>(0, text.size())(rng));
            }
        };
        static const char *const pieces[] = {"x",   "\t", "'",    "/*",        "*/",   "{",
                                             "<b>", "é",  "\t\t", "</script>", "a b c"};
        for (int step = 0; step < 14; ++step) {
            // A tab at the start, laid out, then a tab stop set past it: the line's layout is
            // made again where the engine before would make it again.
            if (step == 11) {
                s.String(S::SCI_INSERTTEXT, 0, "\t");
                text.insert(0, '\t');
            }
            if (step == 12)
                s.Msg(S::SCI_ADDTABSTOP, 0, 120);
            // The paste goes near the start, where it leaves most of a long line to be moved.
            const qsizetype pos =
                step == 7 ? boundary(std::uniform_int_distribution<qsizetype>(0, 40)(rng))
                          : somewhere();
            if (step % 3 != 2) {
                // Now and then a paste of a good part of the line.
                const QByteArray piece =
                    step == 7 ? text.left(boundary(text.size() / 4))
                              : QByteArray(pieces[std::uniform_int_distribution<size_t>(
                                    0, std::size(pieces) - 1)(rng)]);
                s.String(S::SCI_INSERTTEXT, pos, piece);
                text.insert(pos, piece);
            } else {
                // Now and then a cut of a good part of the line.
                const qsizetype end = boundary(pos + (step == 5 ? text.size() / 3 : 20));
                s.Msg(S::SCI_DELETERANGE, pos, end - pos);
                text.remove(pos, end - pos);
            }
            const qsizetype at = somewhere();
            switch (step % 4) {
            case 0:
                s.Msg(S::SCI_GOTOPOS, at);
                break;
            case 1:
                s.Msg(S::SCI_SETSEL, boundary(at - (step == 9 ? text.size() / 2 : 300)), at);
                break;
            case 2:
                s.Msg(S::SCI_GOTOPOS, at);
                s.Msg(S::SCI_HOME, 0);
                s.Msg(S::SCI_LINEEND, 0);
                break;
            default:
                s.Msg(S::SCI_GOTOPOS, at);
                s.Msg(S::SCI_SETXOFFSET, std::uniform_int_distribution<int>(0, 200000)(rng));
                if (linesEvery > 0)
                    s.Msg(S::SCI_SETFIRSTVISIBLELINE,
                          std::uniform_int_distribution<qsizetype>(0, text.count('\n'))(rng));
                break;
            }
            switch (step) {
            case 3:
                s.Msg(S::SCI_SETSELALPHA, 90);
                break;
            case 4: {
                const qsizetype from = boundary(at / 2);
                s.Msg(S::SCI_INDICSETSTYLE, 8, S::INDIC_STRAIGHTBOX);
                s.Msg(S::SCI_SETINDICATORCURRENT, 8);
                s.Msg(S::SCI_INDICATORFILLRANGE, from, text.size() - from);
                break;
            }
            case 6:
                s.Msg(S::SCI_BRACEHIGHLIGHT, boundary(10), boundary(text.size() - 5));
                break;
            case 8:
                s.Msg(S::SCI_SETINDENTATIONGUIDES, S::SC_IV_LOOKBOTH);
                break;
            case 10:
                // A second selection far from the first, in another line where there are several.
                s.Msg(S::SCI_SETMULTIPLESELECTION, 1);
                s.Msg(S::SCI_ADDSELECTION, boundary(text.size() - 100), boundary(text.size() / 3));
                break;
            default:
                break;
            }
            if (linesEvery > 0)
                s.Msg(S::SCI_COLOURISE, 0, -1);
            s.Picture(pictures++);
        }

        ComparePictures(s, pictures);
    }

    // An edit inside a long run of plain text, measured in part to a point inside that run,
    // then views past that point: in a proportional font, with no spaces, so that the run is
    // split before punctuation, between letters that kern ("Y."): a wrong split shows there.
    void EditInsideAMeasuredRunPaintsAsBefore()
    {
        const TSciLangItem *item = FindLanguage(QString::fromLatin1(LanguageName::Plain));
        QVERIFY(item);
        QByteArray text;
        while (text.size() < 300000)
            text += "AVATAR.To,WAVY;Tyre.LT-Vo.Yo,P.A.Wa-Ta,";
        TScript s;
        Look(s, *item, true);
        s.String(S::SCI_SETTEXT, 0, text);
        int pictures = 0;
        for (const qsizetype at : {100000, 150000}) {
            s.Msg(S::SCI_GOTOPOS, at);
            s.Picture(pictures++);
            for (const qsizetype edit : {at - 50, at + 1000, at - 3000}) {
                s.String(S::SCI_INSERTTEXT, edit, "Ty");
                s.Picture(pictures++);
                for (const qsizetype ahead : {4400, 4700, 6000, 9000}) {
                    s.Msg(S::SCI_GOTOPOS, at + ahead);
                    s.Picture(pictures++);
                }
                s.Msg(S::SCI_GOTOPOS, at);
            }
        }
        ComparePictures(s, pictures);
    }
};

QTEST_MAIN(TestLongLines)
#include "test_longlines.moc"
