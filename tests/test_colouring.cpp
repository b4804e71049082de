// SPDX-License-Identifier: GPL-3.0-or-later
// Colouring after a document is shown: the window takes keys before the colouring ends, the
// colouring in slices gives what colouring the whole document at once gives, and whatever needs
// colours or fold levels further on than the colouring got completes it first.
#include "TestSupport.h"

#include "documents/TFileCommands.h"
#include "editor/AppearanceTable.h"
#include "editor/FoldWalk.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciColouring.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <random>
#include <vector>

using S = QsciScintillaBase;

namespace {

// Lines picked at random from a table until the text has bytes bytes.
template <size_t N>
QByteArray RandomLines(const char *const (&lines)[N], unsigned seed, qint64 bytes)
{
    std::mt19937 random(seed);
    QByteArray text;
    while (text.size() < bytes) {
        text += lines[random() % N];
        text += '\n';
    }
    return text;
}

// Lines of PHP, HTML, script and style picked at random, with constructs that span lines
// (heredocs, comments, script and style blocks), so that slices end inside each of them.
QByteArray RandomPage(unsigned seed, qint64 bytes)
{
    static const char *const lines[] = {"<?php",
                                        "?>",
                                        "function f($a) {",
                                        "}",
                                        "if ($a) { echo \"{$a}\"; }",
                                        "$s = <<<EOT",
                                        "text { here $a",
                                        "EOT;",
                                        "/* open {",
                                        "still } */",
                                        "// line }",
                                        "$t = 'a}b';",
                                        "<div class=\"x\">",
                                        "</div>",
                                        "<script>",
                                        "var a = {b: '}'};",
                                        "</script>",
                                        "<style>",
                                        "p { color: red; }",
                                        "</style>",
                                        "<!-- note",
                                        "-->",
                                        "",
                                        "\t",
                                        "<?= $x ?>",
                                        "<p>text &amp; more</p>"};
    return RandomLines(lines, seed, bytes);
}

// Lines of a style sheet picked at random: rules, selectors of every kind, comments and strings
// that span lines or begin after an operator, at-rules, non-ASCII words, and more closing braces
// than opening ones here and there, so that slices end inside and after each of them.
QByteArray RandomSheet(unsigned seed, qint64 bytes)
{
    static const char *const lines[] = {"a:hover, p::before, li:nth-child(2n+1) {",
                                        "}",
                                        "}}",
                                        "{",
                                        "/* open {",
                                        "still } */",
                                        "*/",
                                        "/* one */ p",
                                        "color: red; /* note */ margin: 0;",
                                        "@media screen and (min-width: 1px) {",
                                        "@import url(\"x.css\");",
                                        "background: url(data:image/png;base64,AA==);",
                                        "content: '}'; quotes: \"a\\\"b\";",
                                        "font-family: \"a b\", serif !important;",
                                        "#id > .cls + li ~ b[title=\"x {\"] {",
                                        "p{color:red}",
                                        "width: 10px",
                                        ":not(.x):first-child {",
                                        "-webkit-box-shadow: 0 0 1px #000;",
                                        "'open string",
                                        "still string'",
                                        "caf\xc3\xa9 { \xc3\xbc: \xc3\xb6; }",
                                        "",
                                        "\t",
                                        "*{x:y}",
                                        "to:",
                                        "@font-face{font-family:x}",
                                        "border:1px solid;/*",
                                        "a,b{c:d;e:f}/**/",
                                        ".x:"};
    return RandomLines(lines, seed, bytes);
}

// A random text for language: a style sheet for CSS, else a page.
QByteArray RandomText(const QString &language, unsigned seed, qint64 bytes)
{
    return language == QLatin1String("CSS") ? RandomSheet(seed, bytes) : RandomPage(seed, bytes);
}

// Everything the lexers leave in a document.
struct TColours {
    QByteArray Styles;
    std::vector<sptr_t> Levels;
    std::vector<sptr_t> States;
    bool operator==(const TColours &o) const
    {
        return Styles == o.Styles && Levels == o.Levels && States == o.States;
    }
};

// Where two colourings first differ, for a failure's message.
QString FirstDifference(const TColours &a, const TColours &b)
{
    for (int i = 0; i < std::min(a.Styles.size(), b.Styles.size()); ++i)
        if (a.Styles[i] != b.Styles[i])
            return QStringLiteral("style at %1: %2 for %3")
                .arg(i)
                .arg(int(a.Styles[i]))
                .arg(int(b.Styles[i]));
    for (size_t l = 0; l < std::min(a.Levels.size(), b.Levels.size()); ++l)
        if (a.Levels[l] != b.Levels[l])
            return QStringLiteral("fold level of line %1: %2 for %3")
                .arg(l)
                .arg(a.Levels[l], 0, 16)
                .arg(b.Levels[l], 0, 16);
    for (size_t l = 0; l < std::min(a.States.size(), b.States.size()); ++l)
        if (a.States[l] != b.States[l])
            return QStringLiteral("state of line %1: %2 for %3")
                .arg(l)
                .arg(a.States[l])
                .arg(b.States[l]);
    return QStringLiteral("the lengths");
}

TColours ColoursOf(const TScintilla &editor)
{
    TColours colours;
    const sptr_t length = editor.TextLength();
    colours.Styles.resize(static_cast<int>(length));
    for (sptr_t pos = 0; pos < length; ++pos)
        colours.Styles[static_cast<int>(pos)] =
            static_cast<char>(editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos)));
    const sptr_t lines = editor.Send(S::SCI_GETLINECOUNT);
    for (sptr_t line = 0; line < lines; ++line) {
        colours.Levels.push_back(editor.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(line)));
        colours.States.push_back(editor.Send(S::SCI_GETLINESTATE, static_cast<uptr_t>(line)));
    }
    return colours;
}

// An editor holding text coloured by language all at once, as one engine call.
struct TColouredAtOnce {
    TColouredAtOnce(const QByteArray &text, const QString &language)
    {
        Editor.resize(640, 480);
        Editor.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
        Editor.SetSelectedLanguage(language);
        Editor.Send(S::SCI_COLOURISE, 0, -1);
    }
    TScintilla Editor;
};

// Which lines are shown and which headers closed.
QByteArray FoldView(const TScintilla &editor)
{
    QByteArray view;
    const sptr_t lines = editor.Send(S::SCI_GETLINECOUNT);
    for (sptr_t line = 0; line < lines; ++line) {
        const uptr_t at = static_cast<uptr_t>(line);
        view += editor.Send(S::SCI_GETLINEVISIBLE, at) ? '1' : '0';
        if (editor.Send(S::SCI_GETFOLDLEVEL, at) & S::SC_FOLDLEVELHEADERFLAG)
            view += editor.Send(S::SCI_GETFOLDEXPANDED, at) ? '-' : '+';
    }
    return view;
}

struct TColouringFixture : TWindowFixture {
    QTemporaryDir Dir;
    TScintilla &Editor() { return *W().sMain; }
    // Opens a file holding bytes; the window has had no event since.
    QString Open(const QString &name, const QByteArray &bytes)
    {
        QString path = Dir.filePath(name);
        WriteFileBytes(path, bytes);
        W().FileCommands().OpenDocument(path);
        return path;
    }
    sptr_t EndStyled() { return Editor().Send(S::SCI_GETENDSTYLED); }
};

// Big enough that colouring takes many slices, even in an optimised build.
constexpr qint64 PageBytes = 3 * MiB;

} // namespace

class TestColouring : public QObject {
    Q_OBJECT
private slots:
    // The document opens into the window uncoloured past what was shown, is coloured in more
    // than one slice, and ends with exactly the colours, fold levels and lexer states of a
    // colouring of the whole text at once: for each language, shown or not.
    void SlicesColourAsTheWholeAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("shown");
        QTest::newRow("PHP, shown") << "page.php"
                                    << "PHP" << true;
        QTest::newRow("PHP, hidden") << "page.php"
                                     << "PHP" << false;
        QTest::newRow("CSS") << "page.css"
                             << "CSS" << true;
        QTest::newRow("plain") << "page.txt"
                               << "null" << true;
    }

    void SlicesColourAsTheWholeAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(bool, shown);
        TColouringFixture f;
        if (shown)
            QVERIFY(ShowActive(f.W()));
        const QByteArray text = RandomText(language, 1, PageBytes);
        int colourings = 0;
        f.Editor().Recorder = [&colourings](unsigned msg, uptr_t, sptr_t, const char *) {
            colourings += msg == S::SCI_COLOURISE;
        };
        f.Open(name, text);
        QCOMPARE(f.Editor().SelectedLanguage(), language);
        QVERIFY(!f.Editor().Colouring().Finished());
        QVERIFY(f.EndStyled() < f.Editor().TextLength());
        QVERIFY(FinishColouring(f.Editor()));
        f.Editor().Recorder = nullptr;
        QCOMPARE(f.EndStyled(), f.Editor().TextLength());
        if (language != QLatin1String("null"))
            QVERIFY2(colourings > 3, qPrintable(QString::number(colourings)));
        const TColouredAtOnce reference(text, language);
        QVERIFY(ColoursOf(f.Editor()) == ColoursOf(reference.Editor));
    }

    // The slices stop at line ends, anywhere: the lexers coloured in slices resume from any
    // line end as if they had never stopped, on pages of every construct (stops picked at
    // random, a fresh colouring of the whole beside each).
    void EveryLineEndIsAStopForTheSlicedLexers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("PHP") << "PHP";
        QTest::newRow("CSS") << "CSS";
        QTest::newRow("null") << "null";
    }

    void EveryLineEndIsAStopForTheSlicedLexers()
    {
        QFETCH(QString, language);
        for (unsigned seed = 1; seed <= 12; ++seed) {
            std::mt19937 random(seed);
            const QByteArray text = RandomText(language, seed + 100, 300 * KiB);
            TScintilla sliced;
            sliced.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
            sliced.SetSelectedLanguage(language);
            const sptr_t lines = sliced.Send(S::SCI_GETLINECOUNT);
            for (sptr_t line = 0; line < lines;) {
                line = std::min<sptr_t>(lines, line + 1 + static_cast<sptr_t>(random() % 300));
                sliced.Colouring().CompleteTo(
                    sliced.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line - 1)));
            }
            QVERIFY(sliced.Colouring().Finished());
            const TColours got = ColoursOf(sliced);
            const TColours whole = ColoursOf(TColouredAtOnce(text, language).Editor);
            QVERIFY2(got == whole,
                     qPrintable(
                         QStringLiteral("seed %1, %2").arg(seed).arg(FirstDifference(got, whole))));
        }
    }

    // Small sheets where resuming at a line end once parted from a fresh colouring, stopped at
    // every line end of the part that matters: fold levels below zero after more closing braces
    // than opening ones (far below zero their flag bits differ from the number's bits), and
    // comments and strings open across stops.
    void CssResumesAtEveryLineEndOfHardPlaces_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("firstStop");
        QTest::newRow("below zero") << QByteArray("}\n").repeated(1030) + "a {\n\nb: c;\n}\n}\n"
                                    << 1025;
        // A stop after "p {" ends inside the property name begun at its line end: the next
        // slice begins at that header line again, whose flag is not a bit of its number there.
        QTest::newRow("below -8192, a header line resumed")
            << QByteArray("}\n").repeated(9300) +
                   QByteArray("p {\n\tcolor: red;\n\n}\n").repeated(20)
            << 9290;
        QTest::newRow("comments and strings")
            << QByteArray("a { b: \"c\n}\" } /* d\n{ e */\nf:hover { /*\n*/ g: 'h\n;' }\n")
                   .repeated(20)
            << 0;
    }

    void CssResumesAtEveryLineEndOfHardPlaces()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, firstStop);
        TScintilla sliced;
        sliced.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
        sliced.SetSelectedLanguage(QStringLiteral("CSS"));
        const sptr_t lines = sliced.Send(S::SCI_GETLINECOUNT);
        for (sptr_t line = firstStop; line <= lines; ++line)
            sliced.Colouring().CompleteTo(
                sliced.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line - 1)));
        QVERIFY(sliced.Colouring().Finished());
        const TColours got = ColoursOf(sliced);
        const TColours whole = ColoursOf(TColouredAtOnce(text, QStringLiteral("CSS")).Editor);
        QVERIFY2(got == whole, qPrintable(FirstDifference(got, whole)));
    }

    // A key typed right after the file opened lands at once, while the colouring goes on; the
    // colouring then covers the edited text as a fresh one would.
    void KeysLandWhileTheColouringGoesOn()
    {
        TColouringFixture f;
        QVERIFY(ShowActive(f.W()));
        const QByteArray text = RandomPage(2, PageBytes);
        f.Open(QStringLiteral("page.php"), text);
        QTest::keyClicks(&f.Editor(), QStringLiteral("x"));
        QVERIFY(!f.Editor().Colouring().Finished());
        QCOMPARE(f.Editor().Text().left(1), QByteArray("x"));
        QVERIFY(FinishColouring(f.Editor()));
        const TColouredAtOnce reference("x" + text, QStringLiteral("PHP"));
        QVERIFY(ColoursOf(f.Editor()) == ColoursOf(reference.Editor));
    }

    // Fold all and the fold margin's clicks right after opening act on every fold of the file,
    // as in a window whose document was coloured all at once.
    void FoldingRightAfterOpeningSeesEveryFold_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("all");
        QTest::newRow("fold all") << 0 << true;
        QTest::newRow("click") << 0 << false;
        QTest::newRow("Ctrl+click") << int{S::SCMOD_CTRL} << false;
        QTest::newRow("Shift+click") << int{S::SCMOD_SHIFT} << false;
        QTest::newRow("Ctrl+Shift+click") << int{S::SCMOD_CTRL | S::SCMOD_SHIFT} << false;
    }

    void FoldingRightAfterOpeningSeesEveryFold()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, all);
        // One fold around the whole text: its end is the document's last line.
        const QByteArray text =
            "<?php\nif ($a) {\n?>\n" + RandomPage(3, PageBytes / 3) + "<?php\n}\n?>\n";
        TColouringFixture f;
        f.Open(QStringLiteral("page.php"), text);
        TColouredAtOnce reference(text, QStringLiteral("PHP"));
        for (TScintilla *editor : {&f.Editor(), &reference.Editor}) {
            if (all) {
                FoldAll(*editor);
            } else {
                // The first header there is, as the fully coloured document has it.
                sptr_t header = 0;
                while (!(reference.Editor.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(header)) &
                         S::SC_FOLDLEVELHEADERFLAG))
                    ++header;
                editor->Behaviours().MarginClick(
                    static_cast<int>(
                        editor->Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(header))),
                    modifiers, Appearance::FoldMargin);
            }
        }
        QVERIFY(FoldView(f.Editor()).contains(all || modifiers == 0 ? '+' : '-'));
        QVERIFY(FoldView(f.Editor()) == FoldView(reference.Editor));
        QVERIFY(ColoursOf(f.Editor()) == ColoursOf(reference.Editor));
    }

    // Brace matching skips brackets of other styles: right after opening, a brace whose partner
    // lies far past the colouring, behind brackets in strings and comments, still finds it.
    void BraceMatchingRightAfterOpeningSeesTheColours()
    {
        QByteArray text = "<?php\nif ($a) {\n";
        for (int i = 0; i < 20000; ++i)
            text += "$t = 'a}b'; /* } */ // }\n";
        text += "}\n?>\n";
        TColouringFixture f;
        f.Open(QStringLiteral("page.php"), text);
        sptr_t highlighted = -2;
        f.Editor().Recorder = [&highlighted](unsigned msg, uptr_t, sptr_t lParam, const char *) {
            if (msg == S::SCI_BRACEHIGHLIGHT)
                highlighted = lParam;
        };
        const sptr_t brace = text.indexOf('{');
        f.Editor().Send(S::SCI_SETEMPTYSELECTION, static_cast<uptr_t>(brace));
        f.Editor().Behaviours().UpdateUI();
        f.Editor().Recorder = nullptr;
        QCOMPARE(highlighted, sptr_t(text.lastIndexOf('}')));
    }

    // A change of highlighter while the colouring is under way starts it again under the new
    // language (the same one again included), which then colours the whole text.
    void AnotherHighlighterRestartsTheColouring_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("PHP again") << "PHP";
        QTest::newRow("CSS") << "CSS";
        QTest::newRow("plain") << "null";
    }

    void AnotherHighlighterRestartsTheColouring()
    {
        QFETCH(QString, language);
        TColouringFixture f;
        const QByteArray text = RandomPage(4, PageBytes);
        f.Open(QStringLiteral("page.php"), text);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const sptr_t reached = f.EndStyled();
        QVERIFY(reached > 0 && !f.Editor().Colouring().Finished());
        f.Editor().SetSelectedLanguage(language);
        // Started again from the first line.
        QVERIFY(f.EndStyled() < reached);
        QVERIFY(FinishColouring(f.Editor()));
        const TColours colours = ColoursOf(f.Editor());
        const TColours expected = ColoursOf(TColouredAtOnce(text, language).Editor);
        QVERIFY2(colours.Styles == expected.Styles && colours.Levels == expected.Levels,
                 qPrintable(FirstDifference(colours, expected)));
        // The lexer states are the lexer's own: the CSS and null lexers keep none, and those the
        // PHP lexer left stay unread.
        if (language == QLatin1String("PHP"))
            QVERIFY(colours.States == expected.States);
    }

    // Each tab keeps how far its document was coloured: a second file opened while the first is
    // being coloured is coloured in its turn, and the first goes on from where it stopped when
    // it is shown again.
    void EachTabKeepsItsProgress()
    {
        TColouringFixture f;
        const QByteArray first = RandomPage(5, PageBytes);
        const QByteArray second = RandomPage(6, PageBytes);
        f.Open(QStringLiteral("first.php"), first);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const sptr_t reached = f.EndStyled();
        QVERIFY(reached > 0 && reached < f.Editor().TextLength());

        f.Open(QStringLiteral("second.php"), second);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 1);
        QVERIFY(FinishColouring(f.Editor()));
        QVERIFY(ColoursOf(f.Editor()) ==
                ColoursOf(TColouredAtOnce(second, QStringLiteral("PHP")).Editor));

        f.W().sdtMain->Activate(0);
        QCOMPARE(f.EndStyled(), reached);
        QVERIFY(!f.Editor().Colouring().Finished());
        QVERIFY(FinishColouring(f.Editor()));
        QVERIFY(ColoursOf(f.Editor()) ==
                ColoursOf(TColouredAtOnce(first, QStringLiteral("PHP")).Editor));
        // Done is done: back on the second tab, nothing is coloured again.
        int colourings = 0;
        f.Editor().Recorder = [&colourings](unsigned msg, uptr_t, sptr_t, const char *) {
            colourings += msg == S::SCI_COLOURISE;
        };
        f.W().sdtMain->Activate(1);
        QVERIFY(f.Editor().Colouring().Finished());
        QCoreApplication::processEvents();
        f.Editor().Recorder = nullptr;
        QCOMPARE(colourings, 0);
    }

    // A paint far ahead of the colouring, after Ctrl+End, shows the text at the end coloured.
    void APaintFarAheadColoursWhatItShows()
    {
        TColouringFixture f;
        QVERIFY(ShowActive(f.W()));
        const QByteArray text = RandomPage(7, PageBytes);
        f.Open(QStringLiteral("page.php"), text);
        QTest::keyClick(&f.Editor(), Qt::Key_End, Qt::ControlModifier);
        f.Editor().viewport()->repaint();
        const TColouredAtOnce reference(text, QStringLiteral("PHP"));
        const TColours colours = ColoursOf(f.Editor());
        const TColours expected = ColoursOf(reference.Editor);
        const int shownFrom = static_cast<int>(
            f.Editor().Send(S::SCI_POSITIONFROMLINE,
                            static_cast<uptr_t>(f.Editor().Send(S::SCI_GETFIRSTVISIBLELINE))));
        QVERIFY(shownFrom > text.size() / 2);
        QCOMPARE(f.EndStyled(), f.Editor().TextLength());
        QVERIFY(colours.Styles.mid(shownFrom) == expected.Styles.mid(shownFrom));
    }
};

QTEST_MAIN(TestColouring)
#include "test_colouring.moc"
