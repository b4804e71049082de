// SPDX-License-Identifier: GPL-3.0-or-later
// Which highlighter a document gets: by extension on open, by the View commands, per tab.

#include "TestSupport.h"

#include "documents/OpenFiles.h"
#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/HighlighterSelection.h"
#include "editor/SciColor.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QDir>
#include <QtTest>

#include <set>

using S = QsciScintillaBase;
using TCommand = void (TfMain::*)(QObject *);
// Drives a real window, and in one test bare editors, to check which language, lexer, style table
// and tab hint a document ends up with. Most tests open temporary files through
// THighlighterFixture, switch tabs or run a View command, and then read the result back from the
// engine as style numbers and colours. One editor shows all tabs, so what is read belongs to the
// tab current at that moment and must be captured before a switch. Colouring has to be finished
// before styles are read, which FinishColouring or an explicit SCI_COLOURISE sees to.
Q_DECLARE_METATYPE(TCommand)

namespace {

// Holds a selector, a property, a value and a comment, which the tab test expects in styles 1, 6,
// 8 and 9.
const QByteArray CssText = "body { color: red; }\n/* note */\n#id .c:hover { margin: 0; }\n";
// Mixes a PHP block with markup so that one text exercises both. The upper-case BODY needs tag
// matching that ignores case, and the div on lines of its own gives a fold to look for. The text
// is 67 bytes long and its only "$a" is at offset 6.
const QByteArray PhpText = "<?php $a = 'x'; // c\n?>\n<BODY class=\"c\">&amp;\n<div>\n</div>\n"
                           "</BODY>\n";

// What the user sees of each character: its style and that style's look in the view.
struct TLook {
    int Style;
    long Fore;
    long Back;
    long Bold;
    // Comparing the colours as well as the number catches a tab whose style bytes are right but
    // whose view still holds another language's style table.
    bool operator==(const TLook &o) const
    {
        return Style == o.Style && Fore == o.Fore && Back == o.Back && Bold == o.Bold;
    }
};

// Returns one entry per byte, not per character. The colours come from the view's present style
// table, so the same document can give different looks before and after that table changes. It
// only reads and never asks the engine to style anything.
std::vector<TLook> Colouring(TScintilla &editor)
{
    std::vector<TLook> looks;
    for (sptr_t pos = 0; pos < editor.TextLength(); ++pos) {
        const sptr_t style = editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos));
        // The style byte doubles as the index into the style table for the three look queries.
        const uptr_t n = static_cast<uptr_t>(style);
        looks.push_back({static_cast<int>(style), editor.Send(S::SCI_STYLEGETFORE, n),
                         editor.Send(S::SCI_STYLEGETBACK, n), editor.Send(S::SCI_STYLEGETBOLD, n)});
    }
    return looks;
}

// Drops positions and colours, so a test can state that a document is plain by comparing with the
// set {0}.
std::set<int> StylesUsed(TScintilla &editor)
{
    std::set<int> used;
    for (const TLook &look : Colouring(editor))
        used.insert(look.Style);
    return used;
}

// Looks at the first match only, and case matters: "BODY" finds the tag in PhpText where "body"
// would find nothing. In CssText "red" is found at 14, so the style of byte 14 comes back.
int StyleAt(TScintilla &editor, const QByteArray &needle, int offset = 0)
{
    const qsizetype pos = editor.Text().indexOf(needle);
    // A needle that is absent would otherwise turn into position -1 and a meaningless style
    // number.
    if (pos < 0)
        throw std::logic_error("text not found: " + needle.toStdString());
    return static_cast<int>(editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos + offset)));
}

// Converts 0xRRGGBB to the engine's order, with red in the low byte, so that it compares directly
// with SCI_STYLEGETFORE: 0x0080C0 becomes 0xC08000.
long Engine(uint32_t rrggbb)
{
    return SciColorValue(Rgb(rrggbb));
}

// A window with a temporary directory that is deleted along with the fixture. Each test makes its
// own, so no tab or file carries over between tests or data rows.
struct THighlighterFixture : TWindowFixture {
    QTemporaryDir Dir;

    QString Write(const QString &name, const QByteArray &bytes)
    {
        QString path = Dir.filePath(name);
        // Names may contain a directory, as "a.b/Makefile" does, and that directory must exist
        // before the file is written.
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, bytes);
        return path;
    }
    // Opens the file and lets the window colour it.
    void Open(const QString &name, const QByteArray &bytes)
    {
        W().FileCommands().OpenDocument(Write(name, bytes));
        QVERIFY(FinishColouring(*W().sMain));
    }
    // A click on another tab: the tab control switches, then the window hears of it.
    void Switch(int index)
    {
        W().sdtMain->Activate(index);
        // TabChanged takes no index, so the new tab must already be current when it is called.
        W().Documents().TabChanged();
    }
    TScintilla &Editor() { return *W().sMain; }
    QString Language() { return W().sMain->SelectedLanguage(); }
    // Asks the engine itself, while Language asks the editor for the name it holds. Tests compare
    // both, so a name that changes without its lexer is noticed.
    sptr_t Lexer() { return W().sMain->Send(S::SCI_GETLEXER); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data supplies its
// rows.
class TestHighlighter : public QObject {
    Q_OBJECT
private slots:
    // The engine keeps styles in a buffer with a gap where the last edit was, and compares and
    // copies them a side of the gap at a time. Wherever the gap is, colouring gives every byte
    // the style a fresh document gets, clearing leaves none, and a change of styles is reported
    // over a range that holds every byte whose style changed.
    void StylesDoNotDependOnWhereTheLastEditWas_data()
    {
        QTest::addColumn<double>("where");
        // Fractions of the text length: both ends, places just inside them, and two in the middle.
        // With 20100 bytes, 0.001 gives offset 20 and 1.0 gives the end of the text.
        for (double where : {0.0, 0.001, 0.37, 0.5, 0.999, 1.0})
            QTest::addRow("%g", where) << where;
    }

    // The fresh editor is the yardstick: its text is set once and coloured in one go. The other
    // editor gets the same text, but its gap is moved before colouring, and the two must match
    // byte for byte.
    void StylesDoNotDependOnWhereTheLastEditWas()
    {
        QFETCH(double, where);
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += PhpText;
        TScintilla fresh;
        fresh.SetSelectedLanguage(QStringLiteral("PHP"));
        fresh.SendText(S::SCI_SETTEXT, 0, text.constData());
        fresh.Send(S::SCI_COLOURISE, 0, -1);

        TScintilla edited;
        edited.SendText(S::SCI_SETTEXT, 0, text.constData());
        const uptr_t at = static_cast<uptr_t>(where * static_cast<double>(text.size()));
        // Inserting one byte and deleting it again leaves the text as it was but moves the gap to
        // this offset.
        edited.SendText(S::SCI_INSERTTEXT, at, "x");
        edited.Send(S::SCI_DELETERANGE, at, 1);
        // The language is chosen only after the edit, so that all the colouring works across the
        // moved gap.
        edited.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(edited));
        QVERIFY(Colouring(edited) == Colouring(fresh));

        // A quote that opens a string at the gap restyles the rest of that PHP block.
        sptr_t changedFrom = -1, changedTo = -1;
        QObject::connect(
            &edited, &QsciScintillaBase::SCN_MODIFIED,
            [&](int position, int type, const char *, int length, int, int, int, int, int, int) {
                // Text insertions and deletions arrive through the same signal and would widen the
                // range wrongly.
                if (!(type & S::SC_MOD_CHANGESTYLE))
                    return;
                // Gathers all reports into one range with an exclusive end, where -1 means nothing
                // reported yet. Reports of 5 bytes at 10 and 2 bytes at 30 give 10 to 32.
                changedFrom = changedFrom < 0 ? position : std::min<sptr_t>(changedFrom, position);
                changedTo = std::max<sptr_t>(changedTo, position + length);
            });
        const std::vector<TLook> before = Colouring(edited);
        // Takes the first "$a" at or after the gap, or the last one in the text if none follows.
        // Offset 10050 leads to 10056, while offset 20100 falls back to 20039.
        qsizetype dollar = text.indexOf("$a", static_cast<qsizetype>(at));
        if (dollar < 0)
            dollar = text.lastIndexOf("$a");
        const uptr_t quote = static_cast<uptr_t>(dollar);
        // Style changes are reported only if the event mask lets them through, so every kind is
        // switched on.
        edited.Send(S::SCI_SETMODEVENTMASK, S::SC_MODEVENTMASKALL);
        // Insert, delete and insert again leaves a single quote in the text with the gap beside
        // it.
        edited.SendText(S::SCI_INSERTTEXT, quote, "'");
        edited.Send(S::SCI_DELETERANGE, quote, 1);
        edited.SendText(S::SCI_INSERTTEXT, quote, "'");
        // Forgets whatever the edits themselves reported, so that the range covers the
        // SCI_COLOURISE call alone.
        changedFrom = changedTo = -1;
        edited.Send(S::SCI_COLOURISE, 0, -1);
        TScintilla reference;
        reference.SetSelectedLanguage(QStringLiteral("PHP"));
        // The reference gets the text with the quote already in it and is never edited, so its gap
        // has not been moved by an insertion.
        reference.SendText(S::SCI_SETTEXT, 0, edited.Text().constData());
        reference.Send(S::SCI_COLOURISE, 0, -1);
        const std::vector<TLook> after = Colouring(edited);
        QVERIFY(after == Colouring(reference));
        for (size_t pos = 0; pos < after.size(); ++pos) {
            // Maps a byte back to its place before the quote went in. With the quote at 73, the
            // byte now at 74 was at 73, and bytes before 73 have not moved. The quote itself has
            // no earlier style and is left out of the check.
            const size_t old = pos <= quote ? pos : pos - 1;
            if (pos != quote && after[pos].Style != before[old].Style)
                QVERIFY2(sptr_t(pos) >= changedFrom && sptr_t(pos) < changedTo,
                         qPrintable(QString::number(pos)));
        }

        // Going back to plain text must reset every style byte, including those on both sides of
        // the gap.
        edited.SetSelectedLanguage(QStringLiteral("null"));
        QVERIFY(FinishColouring(edited));
        for (const TLook &look : Colouring(edited))
            QCOMPARE(look.Style, 0);
    }

    void ExtensionIsTheLastDotAfterTheLastSlash_data()
    {
        // The expected extension includes its dot. Plain string literals in the rows become
        // QString, which is why they fit these columns.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::newRow("lower-cased") << "/x/INDEX.PHP"
                                     << ".php";
        QTest::newRow("last dot") << "archive.tar.gz"
                                  << ".gz";
        QTest::newRow("none") << "/x/Makefile"
                              << "";
        // The only dot comes before the last slash, so it belongs to the directory and the file
        // has no extension.
        QTest::newRow("dot in a directory") << "/tmp/a.b/Makefile"
                                            << "";
        QTest::newRow("dot file") << "/x/.htaccess"
                                  << ".htaccess";
        // A name ending in a dot yields the dot alone, which is different from having no
        // extension.
        QTest::newRow("trailing dot") << "/x/name."
                                      << ".";
        // HT becomes ht but the accented capital stays as it is, so lower-casing must not go
        // through full Unicode rules.
        QTest::newRow("ASCII letters only")
            << QString::fromUtf8("x.HT\u00c9") << QString::fromUtf8(".ht\u00c9");
    }

    void ExtensionIsTheLastDotAfterTheLastSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QCOMPARE(PathExtension(path), extension);
    }

    void OpeningSelectsTheLanguageOfTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        // The lexer constants are enumerators, so the rows wrap them in int{} to match the type of
        // this column.
        QTest::addColumn<int>("lexer");
        QTest::newRow("INDEX.PHP") << "INDEX.PHP"
                                   << "PHP" << int{S::SCLEX_HTML};
        QTest::newRow("page.html") << "page.html"
                                   << "PHP" << int{S::SCLEX_HTML};
        QTest::newRow("page.htm") << "page.htm"
                                  << "PHP" << int{S::SCLEX_HTML};
        QTest::newRow("feed.xml") << "feed.xml"
                                  << "PHP" << int{S::SCLEX_HTML};
        QTest::newRow("lib.inc") << "lib.inc"
                                 << "PHP" << int{S::SCLEX_HTML};
        QTest::newRow("style.css") << "style.css"
                                   << "CSS" << int{S::SCLEX_CSS};
        QTest::newRow("notes.txt") << "notes.txt"
                                   << "null" << int{S::SCLEX_NULL};
        QTest::newRow("Makefile") << "Makefile"
                                  << "null" << int{S::SCLEX_NULL};
        QTest::newRow("archive.tar.gz") << "archive.tar.gz"
                                        << "null" << int{S::SCLEX_NULL};
        // This row and the next show that the whole extension has to match: beginning with or
        // resembling a known one is not enough.
        QTest::newRow("x.phtml") << "x.phtml"
                                 << "null" << int{S::SCLEX_NULL};
        QTest::newRow("x.php5") << "x.php5"
                                << "null" << int{S::SCLEX_NULL};
        QTest::newRow("a.b/Makefile") << "a.b/Makefile"
                                      << "null" << int{S::SCLEX_NULL};
    }

    // Checks the path lookup on its own and then the window, so a failure shows whether the
    // mapping or its use went wrong.
    void OpeningSelectsTheLanguageOfTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(int, lexer);
        THighlighterFixture f;
        // A second file, so that the document opens into a new tab of its own.
        f.Open(QStringLiteral("first.css"), CssText);
        f.Open(name, "<body>\n");
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 1);
        QCOMPARE(LanguageForPath(f.Dir.filePath(name)), language);
        QCOMPARE(f.Language(), language);
        QCOMPARE(f.Lexer(), sptr_t{lexer});
        // The loaded text is coloured with the chosen definition.
        QVERIFY(FinishColouring(f.Editor()));
        // The end of the styled part equals the text length only when nothing is left to colour.
        QCOMPARE(f.Editor().Send(S::SCI_GETENDSTYLED), f.Editor().TextLength());
        // The text is the same in every row, and both the HTML and the CSS lexer give "body" style
        // 1, so one expected number serves both.
        QCOMPARE(StyleAt(f.Editor(), "body"), language == QLatin1String("null") ? 0 : 1);
        QCOMPARE(f.W().sdtMain->TabHint(1), QStringLiteral("Language: ") + language);
        // Opening the second file must not touch the hint of the first tab.
        QCOMPARE(f.W().sdtMain->TabHint(0), QStringLiteral("Language: CSS"));
    }

    void ViewCommandsSelectTheirLanguage_data()
    {
        // A member function pointer can be a test column only because TCommand is declared as a
        // metatype.
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("lexer");
        QTest::newRow("PHP/HTML/XML")
            << &TfMain::aHighlightPHPExecute << "PHP" << int{S::SCLEX_HTML};
        QTest::newRow("CSS") << &TfMain::aHighlightCSSExecute << "CSS" << int{S::SCLEX_CSS};
        QTest::newRow("Plain Text")
            << &TfMain::aHighlightNoneExecute << "null" << int{S::SCLEX_NULL};
    }

    // The file opens as plain text, so the first two rows change the language while the last one
    // selects what is already set.
    void ViewCommandsSelectTheirLanguage()
    {
        QFETCH(TCommand, command);
        QFETCH(QString, language);
        QFETCH(int, lexer);
        THighlighterFixture f;
        f.Open(QStringLiteral("notes.txt"), PhpText);
        const QString path = f.W().OpenFiles()[0].FileName;
        (f.W().*command)(nullptr);
        QCOMPARE(f.Language(), language);
        QCOMPARE(f.Lexer(), sptr_t{lexer});
        QVERIFY(FinishColouring(f.Editor()));
        QCOMPARE(f.Editor().Send(S::SCI_GETENDSTYLED), f.Editor().TextLength());
        QCOMPARE(f.W().sdtMain->TabHint(0), QStringLiteral("Language: ") + language);
        // A change of highlighter is no edit: not modified, same name, nothing to undo.
        QVERIFY(!f.W().OpenFiles()[0].Modified);
        QCOMPARE(f.W().OpenFiles()[0].FileName, path);
        // Style changes must stay out of the undo history, or Undo would appear available on a
        // file just opened.
        QCOMPARE(f.Editor().Send(S::SCI_CANUNDO), sptr_t{0});
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    void CssAndPhpTabsKeepTheirColouring()
    {
        THighlighterFixture f;
        f.Open(QStringLiteral("style.css"), CssText);
        f.Open(QStringLiteral("index.php"), PhpText);
        TScintilla &e = f.Editor();
        // Taken while the PHP tab is current, as the later comparisons need its style bytes
        // together with its style table.
        const std::vector<TLook> php = Colouring(e);
        QCOMPARE(StyleAt(e, "BODY"), 1);
        QCOMPARE(StyleAt(e, "$a"), 123);
        QCOMPARE(e.Send(S::SCI_STYLEGETFORE, 123), Engine(0x000000));
        QCOMPARE(e.Send(S::SCI_STYLEGETFORE, 1), Engine(0x008000));

        // No FinishColouring follows the switch: the styles must be complete as soon as it
        // returns.
        f.Switch(0);
        QCOMPARE(f.Language(), QStringLiteral("CSS"));
        const std::vector<TLook> css = Colouring(e);
        // Style 1 is in use in both languages, so the number alone cannot tell which style table
        // is loaded.
        QCOMPARE(StyleAt(e, "body"), 1);
        QCOMPARE(StyleAt(e, "color"), 6);
        QCOMPARE(StyleAt(e, "red"), 8);
        QCOMPARE(StyleAt(e, "note"), 9);
        QCOMPARE(e.Send(S::SCI_STYLEGETFORE, 8), Engine(0x0080C0));
        QCOMPARE(e.Send(S::SCI_STYLEGETFORE, 9), Engine(0xFF8000));
        // Under the PHP styles style 8 would show in the base style's colour.
        QVERIFY(css != php);

        // Back and forth by every road: Next, Previous, a click on the tab.
        for (int round = 0; round < 2; ++round) {
            f.W().aNextExecute(nullptr);
            QCOMPARE(f.Language(), QStringLiteral("PHP"));
            QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_HTML});
            QVERIFY(Colouring(e) == php);
            f.W().aPreviousExecute(nullptr);
            QCOMPARE(f.Language(), QStringLiteral("CSS"));
            QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_CSS});
            QVERIFY(Colouring(e) == css);
        }
        // Moves the tab bar directly and leaves it to its signals to reach the window, unlike
        // Switch, which calls TabChanged itself.
        f.W().sdtMain->TabBar()->setCurrentIndex(1);
        QVERIFY(Colouring(e) == php);
        QCOMPARE(f.W().sdtMain->TabHint(0), QStringLiteral("Language: CSS"));
        QCOMPARE(f.W().sdtMain->TabHint(1), QStringLiteral("Language: PHP"));
        f.W().sdtMain->TabBar()->setCurrentIndex(0);
        QVERIFY(Colouring(e) == css);
    }

    void TabSwitchLeavesTheDocumentsStylingAlone()
    {
        // Switching needs the view's style table at most: each engine document keeps its lexer,
        // keywords and style bytes, and nothing is lexed again.
        THighlighterFixture f;
        f.Open(QStringLiteral("a.php"), PhpText);
        f.Open(QStringLiteral("style.css"), CssText);
        // The last file opened is current, so the first switch goes from one PHP tab to another
        // and the CSS tab lies between them.
        f.Open(QStringLiteral("b.php"), PhpText + PhpText);
        TScintilla &e = f.Editor();
        std::vector<unsigned> sent;
        // Records the number of each message passed to the editor, so the test can check what a
        // switch sends and not only how it ends.
        e.Recorder = [&sent](unsigned msg, uptr_t, sptr_t, const char *) { sent.push_back(msg); };
        const auto count = [&sent](unsigned msg) {
            return std::count(sent.begin(), sent.end(), msg);
        };
        // Messages that replace the lexer or its settings, erase styles or start colouring. A
        // single one during a switch means the document was not simply shown again.
        const std::set<unsigned> relexing{S::SCI_SETLEXER,           S::SCI_SETLEXERLANGUAGE,
                                          S::SCI_SETPROPERTY,        S::SCI_SETKEYWORDS,
                                          S::SCI_CLEARDOCUMENTSTYLE, S::SCI_SETSTYLEBITS,
                                          S::SCI_COLOURISE,          S::SCI_STARTSTYLING};

        // PHP to PHP: the view already has the right styles.
        f.Switch(0);
        for (unsigned msg : sent)
            QVERIFY2(!relexing.count(msg), qPrintable(QString::number(msg)));
        QCOMPARE(count(S::SCI_STYLECLEARALL), 0);
        QCOMPARE(count(S::SCI_STYLESETFORE), 0);
        QCOMPARE(f.Language(), QStringLiteral("PHP"));
        const std::vector<TLook> php = Colouring(e);

        // PHP to CSS and back: the style table, once each way.
        sent.clear();
        // Next goes from the first tab to the CSS tab and Previous returns, so the view has to
        // load two style tables.
        f.W().aNextExecute(nullptr);
        f.W().aPreviousExecute(nullptr);
        for (unsigned msg : sent)
            QVERIFY2(!relexing.count(msg), qPrintable(QString::number(msg)));
        // One clearing for each of the two loads. A higher count would mean a table was built more
        // than once for one switch.
        QCOMPARE(count(S::SCI_STYLECLEARALL), 2);
        // The recorder refers to a local vector that is destroyed before the fixture, so it must
        // be detached before the window is torn down.
        e.Recorder = nullptr;

        QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_HTML});
        QCOMPARE(e.Send(S::SCI_GETENDSTYLED), e.TextLength());
        QVERIFY(Colouring(e) == php);
        // The line with the opening div must still be marked as a fold header, which shows that
        // fold levels survive along with the styles.
        QVERIFY(
            e.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(e.Send(S::SCI_LINEFROMPOSITION,
                                                                   e.Text().indexOf("<div>")))) &
            S::SC_FOLDLEVELHEADERFLAG);
        // The document's lexer still has its keyword lists and its tag case setting.
        const sptr_t end = e.TextLength();
        // The appended text puts T at end + 1 and the first q at end + 5. A known tag in capitals
        // must get style 1 and an unknown tag style 2, which fails if the keywords or the case
        // setting were lost.
        e.InsertText(end, "<TD><qq>");
        e.Send(S::SCI_COLOURISE, static_cast<uptr_t>(end), -1);
        QCOMPARE(e.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(end + 1)), sptr_t{1});
        QCOMPARE(e.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(end + 5)), sptr_t{2});
    }

    void PlainTextOnAPhpFileStaysPlainAcrossSwitches()
    {
        THighlighterFixture f;
        f.Open(QStringLiteral("index.php"), PhpText);
        f.Open(QStringLiteral("style.css"), CssText);
        f.Switch(0);
        // Makes sure the file was really coloured first, since otherwise the plain result below
        // would prove nothing.
        QVERIFY(StylesUsed(f.Editor()).size() > 3);
        f.W().aHighlightNoneExecute(nullptr);
        QVERIFY(FinishColouring(f.Editor()));
        QCOMPARE(StylesUsed(f.Editor()), std::set<int>{0});
        const std::vector<TLook> plain = Colouring(f.Editor());

        f.W().aNextExecute(nullptr);
        QCOMPARE(f.Language(), QStringLiteral("CSS"));
        // On return the user's choice must win over the .php extension, so the language has to be
        // remembered for the tab and not worked out from the path again.
        f.W().aPreviousExecute(nullptr);
        QCOMPARE(f.Language(), QStringLiteral("null"));
        QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_NULL});
        QVERIFY(Colouring(f.Editor()) == plain);
        QCOMPARE(f.W().sdtMain->TabHint(0), QStringLiteral("Language: null"));
    }

    void SaveAsUnderAPhpNameLeavesAPlainDocumentPlain()
    {
        THighlighterFixture f;
        f.Editor().InsertText(0, PhpText);
        const QString path = f.Dir.filePath(QStringLiteral("saved.php"));
        // Queues the answer for the file dialog, so it must be in place before Save As runs.
        f.Prompts.FileAnswers.push_back(path);
        f.W().aSaveAsExecute(nullptr);
        QCOMPARE(ReadFileBytes(path), PhpText);
        QCOMPARE(f.W().OpenFiles()[0].FileName, path);
        QCOMPARE(f.Language(), QStringLiteral("null"));
        QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_NULL});
        // The new name ends in .php, yet saving must not select a language the way opening does.
        QCOMPARE(StylesUsed(f.Editor()), std::set<int>{0});
        // Until the user asks for it.
        f.W().aHighlightPHPExecute(nullptr);
        QVERIFY(FinishColouring(f.Editor()));
        QCOMPARE(StyleAt(f.Editor(), "BODY"), 1);
    }

    void NewDocumentsStartPlain()
    {
        THighlighterFixture f;
        f.Open(QStringLiteral("index.php"), PhpText);
        // New adds a second tab while a PHP document is showing, so a language or style table left
        // in the shared editor would be seen here.
        f.W().aNewExecute(nullptr);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 1);
        QCOMPARE(f.Language(), QStringLiteral("null"));
        QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_NULL});
        QCOMPARE(f.W().sdtMain->TabHint(0), QStringLiteral("Language: PHP"));
        QCOMPARE(f.W().sdtMain->TabHint(1), QStringLiteral("Language: null"));
        f.W().aPreviousExecute(nullptr);
        QCOMPARE(f.Language(), QStringLiteral("PHP"));
        QCOMPARE(StyleAt(f.Editor(), "BODY"), 1);

        // The empty document left when the last one closes is plain as well.
        f.W().aNextExecute(nullptr);
        // Closes the new tab, which brings the PHP document back with its own language.
        f.W().aCloseExecute(nullptr);
        QCOMPARE(f.Language(), QStringLiteral("PHP"));
        f.W().aCloseExecute(nullptr);
        // Closing the last document leaves one tab and not zero, and that tab must not inherit PHP
        // from the document just closed.
        QCOMPARE(f.W().sdtMain->Count(), 1);
        QCOMPARE(f.Language(), QStringLiteral("null"));
        QCOMPARE(f.Lexer(), sptr_t{S::SCLEX_NULL});
        QCOMPARE(f.W().sdtMain->TabHint(0), QStringLiteral("Language: null"));
    }
};

// Supplies main, which creates the application object before any test builds a window.
QTEST_MAIN(TestHighlighter)
#include "test_highlighter.moc"
