// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "editor/FoldWalk.h"
#include "editor/TSciBehaviours.h"
#include "editor/TScintilla.h"

#include <QtTest>

#include <random>
#include <tuple>
#include <vector>

using S = QsciScintillaBase;

namespace {

// The modifier bits are combined with | into the single value a click carries, so Ctrl | Shift is
// a third kind of click beside Shift alone and Ctrl alone.
constexpr int Shift = S::SCMOD_SHIFT;
constexpr int Ctrl = S::SCMOD_CTRL;
// This is the default margin of TFoldingEditor::Click; the FoldClicks rows pass 0 and 1 to show
// that other margins leave the folds alone.
constexpr int FoldMargin = 2;

// Three top-level folds: a PHP block with nested functions and ifs (lines 0-13), a div
// (14-16) and a second PHP block (17-19).
const char *const NestedPhp = "<?php\r\n"
                              "function outer($a) {\r\n"
                              "\tif ($a) {\r\n"
                              "\t\techo 'x';\r\n"
                              "\t\tif ($b) {\r\n"
                              "\t\t\techo 'y';\r\n"
                              "\t\t}\r\n"
                              "\t}\r\n"
                              "}\r\n"
                              "\r\n"
                              "function other() {\r\n"
                              "\treturn 1;\r\n"
                              "}\r\n"
                              "?>\r\n"
                              "<div>\r\n"
                              "<p>x</p>\r\n"
                              "</div>\r\n"
                              "<?php\r\n"
                              "$x = 1;\r\n"
                              "?>\r\n";

// Per line: visible (1) or hidden (0).
const QString AllVisible = QStringLiteral("111111111111111111111");
// Per line: an open header (-), a closed header (+) or no header (.).
const QString AllOpen = QStringLiteral("---.-.....-...-..-...");

// A shown editor (its fold margin and fold notifications set up as always) holding a
// document coloured by one of the language definitions.
class TFoldingEditor {
public:
    // The text goes in before the language is chosen, and the constructor then waits for the
    // colouring. Fold levels are a result of colouring, so headers read any earlier would not yet
    // be those the expected strings describe. SCI_SETTEXT takes a zero-terminated string, so the
    // text must hold no zero byte.
    explicit TFoldingEditor(const QByteArray &text, const char *language = "PHP")
    {
        Editor.resize(640, 480);
        Editor.show();
        Editor.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
        Editor.SetSelectedLanguage(QString::fromLatin1(language));
        QVERIFY(FinishColouring(Editor));
    }

    int LineCount() const { return static_cast<int>(Editor.Send(S::SCI_GETLINECOUNT)); }
    // The value holds the level number and the header and white flags together; mask it with
    // SC_FOLDLEVELNUMBERMASK before comparing depths.
    sptr_t Level(int line) const { return Ask(S::SCI_GETFOLDLEVEL, line); }
    bool IsHeader(int line) const { return Level(line) & S::SC_FOLDLEVELHEADERFLAG; }
    bool IsVisible(int line) const { return Ask(S::SCI_GETLINEVISIBLE, line); }
    // Every line has this flag, header or not. FoldRepair relies on that when it leaves a plain
    // line marked closed.
    bool IsExpanded(int line) const { return Ask(S::SCI_GETFOLDEXPANDED, line); }
    sptr_t Ask(unsigned msg, int line) const { return Editor.Send(msg, static_cast<uptr_t>(line)); }

    QString Visible() const
    {
        QString result;
        for (int line = 0; line < LineCount(); ++line)
            result += IsVisible(line) ? '1' : '0';
        return result;
    }

    // The header test comes first, so a closed flag left on a plain line shows as '.' and cannot
    // make a comparison fail.
    QString Expanded() const
    {
        QString result;
        for (int line = 0; line < LineCount(); ++line)
            result += !IsHeader(line) ? '.' : IsExpanded(line) ? '-' : '+';
        return result;
    }

    // What the engine reports for a click in a margin beside the line.
    void Click(int line, int modifiers = 0, int margin = FoldMargin)
    {
        // The handler is given a position, not a line, so the line's start stands in for it.
        // Calling the handler directly needs no exposed window and no pixel coordinates;
        // MouseClickInTheFoldMarginTogglesTheFold covers the way through a real mouse event.
        const sptr_t position = Editor.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        Editor.Behaviours().MarginClick(static_cast<int>(position), modifiers, margin);
    }

    // The column is added to a document position and so counts bytes, which equals characters in
    // the plain ASCII texts used here.
    void GoTo(int line, int column)
    {
        const sptr_t start = Editor.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
        Editor.Send(S::SCI_GOTOPOS, static_cast<uptr_t>(start + column));
    }

    TScintilla Editor;
};

struct TClick {
    int Line;
    int Modifiers;
    int Margin;
};
using TClicks = std::vector<TClick>;

// The walk written with one nested call per nested walk: the yardstick for the walk the
// editor runs.
void RecursiveWalk(TScintilla &editor, sptr_t &line, bool doExpand, bool force, int visLevels,
                   sptr_t level)
{
    // Nested walks are given level -1, which the mask turns into 0xFFF, the highest level number.
    // No line can be numbered deeper, so such a walk takes in just the blank lines that follow its
    // header. The remaining lines of a nested fold are left to the walk outside it, which meets
    // them one by one.
    const sptr_t last = editor.Send(S::SCI_GETLASTCHILD, static_cast<uptr_t>(line),
                                    level & S::SC_FOLDLEVELNUMBERMASK);
    // The line is passed by reference and shared by all the nested walks. This step leaves the
    // header behind, so a caller that has just returned from a nested walk must not advance again,
    // and the loop ends even when a header has nothing below it.
    ++line;
    while (line <= last) {
        const uptr_t at = static_cast<uptr_t>(line);
        // A forced walk decides visibility from visLevels alone and overrides what was there.
        // Without force, doExpand can show lines but nothing is ever hidden.
        if (force) {
            if (visLevels > 0)
                editor.Send(S::SCI_SHOWLINES, at, line);
            else
                editor.Send(S::SCI_HIDELINES, at, line);
        } else if (doExpand) {
            editor.Send(S::SCI_SHOWLINES, at, line);
        }
        // A level given by the caller stands for every line of this walk, not just the first. If
        // it carries the header flag, each line is treated as a header and starts a nested walk;
        // if it does not, every line is stepped over as plain. With -1 each line's own level is
        // read.
        const sptr_t lineLevel = level != -1 ? level : editor.Send(S::SCI_GETFOLDLEVEL, at);
        if (lineLevel & S::SC_FOLDLEVELHEADERFLAG) {
            if (force) {
                // A header is open when the lines one level further in will be shown. With
                // visLevels 2 it is opened and its nested walk shows lines at 1; with visLevels 1
                // the header itself is shown but closed, and the nested walk hides its lines at 0.
                editor.Send(S::SCI_SETFOLDEXPANDED, at, visLevels > 1 ? 1 : 0);
                RecursiveWalk(editor, line, doExpand, force, visLevels - 1, -1);
            } else if (doExpand) {
                // The state is read first and set only when closed. WalkMatchesTheNestedWalk
                // compares the messages one by one, so setting it unconditionally would break the
                // match even though the folds would end the same.
                if (!editor.Send(S::SCI_GETFOLDEXPANDED, at))
                    editor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
                RecursiveWalk(editor, line, true, force, visLevels - 1, -1);
            } else {
                // Neither forced nor expanding, the walk sends no message that changes anything;
                // it still has to nest so that the line advances in the same way.
                RecursiveWalk(editor, line, false, force, visLevels - 1, -1);
            }
        } else {
            ++line;
        }
    }
}

// Fold all as one expand walk per top-level header, a message per line: the yardstick for
// the editor's, which must leave the same state.
void WalkFoldAll(TScintilla &editor)
{
    // Colouring the whole document first brings the fold levels up to date. Without it, lines
    // after an edit could still have old levels, and both the choice of direction and the walks
    // would rest on them.
    editor.Send(S::SCI_COLOURISE, 0, -1);
    const sptr_t lineCount = editor.Send(S::SCI_GETLINECOUNT);
    // The first header of any level decides for the whole document: open means close all, closed
    // means open all. In a document without headers the value stays true, but no line then
    // qualifies for a walk.
    bool expanding = true;
    for (sptr_t line = 0; line < lineCount; ++line) {
        if (editor.Send(S::SCI_GETFOLDLEVEL, static_cast<uptr_t>(line)) &
            S::SC_FOLDLEVELHEADERFLAG) {
            expanding = !editor.Send(S::SCI_GETFOLDEXPANDED, static_cast<uptr_t>(line));
            break;
        }
    }
    for (sptr_t line = 0; line < lineCount;) {
        const uptr_t at = static_cast<uptr_t>(line);
        const sptr_t level = editor.Send(S::SCI_GETFOLDLEVEL, at);
        // Both parts are needed: a plain line at the base level has nothing to fold, and a deeper
        // header is reached through the fold around it.
        const bool topLevelHeader = (level & S::SC_FOLDLEVELHEADERFLAG) &&
                                    (level & S::SC_FOLDLEVELNUMBERMASK) == S::SC_FOLDLEVELBASE;
        if (topLevelHeader && expanding) {
            editor.Send(S::SCI_SETFOLDEXPANDED, at, 1);
            // The header's own level is handed on with its flag set, so each line of the walk is
            // opened as a header would be. The walk leaves the line just past the fold, hence the
            // continue that skips the increment below.
            RecursiveWalk(editor, line, true, false, 0, level);
            continue;
        }
        if (topLevelHeader) {
            // Here -1 reaches the engine unmasked and means the line's own level, so the answer is
            // the true end of the fold.
            const sptr_t last = editor.Send(S::SCI_GETLASTCHILD, at, -1);
            editor.Send(S::SCI_SETFOLDEXPANDED, at, 0);
            // A header with nothing below it has itself as last child; the test keeps the range
            // from running backwards. Nested headers keep their open flags, as the fold all rows
            // of FoldClicks_data expect.
            if (last > line)
                editor.Send(S::SCI_HIDELINES, at + 1, last);
        }
        ++line;
    }
}

// PHP and HTML lines picked at random: nested and unbalanced blocks, blank lines between.
QByteArray RandomPhp(std::mt19937 &random, int lines)
{
    // Besides unbalanced braces the pieces hold a comment opener and closer that may land many
    // lines apart, and a brace inside a string, so the folds cannot be worked out from the braces
    // alone.
    static const char *const pieces[] = {
        "<?php", "function f($a) {", "if ($a) {", "}",    "",     "\t",       "echo 'x';", "?>",
        "<div>", "</div>",           "} else {",  "/* a", "b */", "$s = '{';"};
    QByteArray text;
    for (int line = 0; line < lines; ++line) {
        text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        text += "\r\n";
    }
    return text;
}

// Random open states and hidden lines over the document's own fold levels.
void RandomFoldStates(TScintilla &editor, std::mt19937 &random)
{
    const sptr_t lines = editor.Send(S::SCI_GETLINECOUNT);
    for (sptr_t line = 0; line < lines; ++line) {
        const uptr_t at = static_cast<uptr_t>(line);
        // Whether a second number is drawn depends on the first, yet the sequence is fixed by the
        // seed. Two editors with the same line count and equally seeded generators get the same
        // states.
        if (random() % 3 == 0)
            editor.Send(S::SCI_SETFOLDEXPANDED, at, static_cast<sptr_t>(random() % 2));
        if (line > 0 && random() % 4 == 0)
            editor.Send(S::SCI_HIDELINES, at, line);
    }
}

using TMessages = std::vector<std::tuple<unsigned, uptr_t, sptr_t>>;

// A document of lines whose levels, header and white flags, open states and hidden lines
// all come from the seed.
void BuildRandomFolds(TScintilla &editor, unsigned seed, int lines)
{
    // The standard fixes the sequence std::mt19937 gives for a seed, so a seed named in a failure
    // message rebuilds the same levels on any platform.
    std::mt19937 random(seed);
    QByteArray text;
    // Counting from 1 gives one line break fewer than lines: the last line is the empty one after
    // the final break. For 300 lines the text is 299 times "x\n".
    for (int line = 1; line < lines; ++line)
        text += "x\n";
    editor.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
    int level = S::SC_FOLDLEVELBASE;
    for (int line = 0; line < lines; ++line) {
        // The level moves by -2 to +2 a line. Over the 400 lines used at most, starting from 1024,
        // it stays between 224 and 1824, so the number never reaches the flag bits; the floor of 0
        // would matter only in much longer documents.
        level = std::max(0, level + static_cast<int>(random() % 5) - 2);
        int flags = 0;
        if (random() % 3 == 0)
            flags |= S::SC_FOLDLEVELHEADERFLAG;
        if (random() % 4 == 0)
            flags |= S::SC_FOLDLEVELWHITEFLAG;
        editor.Send(S::SCI_SETFOLDLEVEL, static_cast<uptr_t>(line), level | flags);
    }
    for (int line = 0; line < lines; ++line) {
        editor.Send(S::SCI_SETFOLDEXPANDED, static_cast<uptr_t>(line),
                    static_cast<sptr_t>(random() % 2));
        if (line > 0 && random() % 3 == 0)
            editor.Send(S::SCI_HIDELINES, static_cast<uptr_t>(line), line);
    }
}

// Two characters a line, visibility then the open flag: "v-h+" is a visible open line followed by
// a hidden closed one. Unlike ViewState this compares the flag on plain lines too, since both
// walks must set the same flags everywhere.
QString LineStates(const TScintilla &editor)
{
    QString result;
    const sptr_t lines = editor.Send(S::SCI_GETLINECOUNT);
    for (sptr_t line = 0; line < lines; ++line) {
        const uptr_t at = static_cast<uptr_t>(line);
        result += editor.Send(S::SCI_GETLINEVISIBLE, at) ? 'v' : 'h';
        result += editor.Send(S::SCI_GETFOLDEXPANDED, at) ? '-' : '+';
    }
    return result;
}

// What fold all may change: every line's visibility, every header's open state, the caret,
// the selection's anchor and the first line shown.
QString ViewState(const TScintilla &editor)
{
    QString lines;
    const sptr_t lineCount = editor.Send(S::SCI_GETLINECOUNT);
    for (sptr_t line = 0; line < lineCount; ++line) {
        const uptr_t at = static_cast<uptr_t>(line);
        lines += editor.Send(S::SCI_GETLINEVISIBLE, at) ? 'v' : 'h';
        lines += !(editor.Send(S::SCI_GETFOLDLEVEL, at) & S::SC_FOLDLEVELHEADERFLAG) ? '.'
                 : editor.Send(S::SCI_GETFOLDEXPANDED, at)                           ? '-'
                                                                                     : '+';
    }
    return lines + QStringLiteral(" caret %1 anchor %2 first %3")
                       .arg(editor.Send(S::SCI_GETCURRENTPOS))
                       .arg(editor.Send(S::SCI_GETANCHOR))
                       .arg(editor.Send(S::SCI_GETFIRSTVISIBLELINE));
}

} // namespace

// QTest::addColumn and QFETCH need the type registered to carry it in the table. The macro
// specialises a Qt template, so it has to stand at global scope, after the namespace that defines
// the alias and before its first use.
Q_DECLARE_METATYPE(TClicks)

class TestFolding : public QObject {
    Q_OBJECT
private slots:
    void DocumentHasTheExpectedFolds()
    {
        // The lexer's folds that the click tests rely on.
        TFoldingEditor f(NestedPhp);
        QCOMPARE(f.LineCount(), 21);
        QCOMPARE(f.Expanded(), AllOpen);
        QCOMPARE(f.Visible(), AllVisible);
        for (int line : {0, 14, 17})
            QCOMPARE(f.Level(line) & S::SC_FOLDLEVELNUMBERMASK, sptr_t{S::SC_FOLDLEVELBASE});
        QCOMPARE(f.Editor.Send(S::SCI_GETLASTCHILD, 1, -1), sptr_t{9});
    }

    void FoldClicks_data()
    {
        QTest::addColumn<TClicks>("clicks");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("expanded");

        const QString outerClosed = QStringLiteral("110000000011111111111");
        QTest::newRow("plain click closes a fold") << TClicks{{1, 0, FoldMargin}} << outerClosed
                                                   << QStringLiteral("-+-.-.....-...-..-...");
        QTest::newRow("plain click opens it again")
            << TClicks{{1, 0, FoldMargin}, {1, 0, FoldMargin}} << AllVisible << AllOpen;
        QTest::newRow("plain click opens only that fold")
            << TClicks{{4, 0, FoldMargin},
                       {2, 0, FoldMargin},
                       {1, 0, FoldMargin},
                       {1, 0, FoldMargin}}
            << QStringLiteral("111000001111111111111") << QStringLiteral("--+.+.....-...-..-...");
        QTest::newRow("plain click beside no header does nothing")
            << TClicks{{3, 0, FoldMargin}} << AllVisible << AllOpen;
        QTest::newRow("Shift opens a fold and every fold inside") << TClicks{{4, 0, FoldMargin},
                                                                             {2, 0, FoldMargin},
                                                                             {1, 0, FoldMargin},
                                                                             {1, Shift, FoldMargin}}
                                                                  << AllVisible << AllOpen;
        QTest::newRow("Ctrl closes an open fold and every fold inside")
            << TClicks{{1, Ctrl, FoldMargin}} << outerClosed
            << QStringLiteral("-++.+.....-...-..-...");
        QTest::newRow("Ctrl opens a closed fold and every fold inside")
            << TClicks{{4, 0, FoldMargin},
                       {2, 0, FoldMargin},
                       {1, 0, FoldMargin},
                       {1, Ctrl, FoldMargin}}
            << AllVisible << AllOpen;
        QTest::newRow("Shift beside no header does nothing")
            << TClicks{{4, 0, FoldMargin}, {5, Shift, FoldMargin}}
            << QStringLiteral("111110011111111111111") << QStringLiteral("---.+.....-...-..-...");
        // Only the top-level headers 0, 14 and 17 change to '+'. The nested ones at 1, 2, 4 and 10
        // keep '-' although they are hidden.
        QTest::newRow("Ctrl+Shift closes every top-level fold when the first is open")
            << TClicks{{5, Ctrl | Shift, FoldMargin}} << QStringLiteral("100000000000001001001")
            << QStringLiteral("+--.-.....-...+..+...");
        QTest::newRow("the first fold decides, not the clicked one")
            << TClicks{{14, 0, FoldMargin}, {20, Ctrl | Shift, FoldMargin}}
            << QStringLiteral("100000000000001001001") << QStringLiteral("+--.-.....-...+..+...");
        QTest::newRow("Ctrl+Shift opens them all when the first is closed")
            << TClicks{{2, 0, FoldMargin},
                       {17, 0, FoldMargin},
                       {0, 0, FoldMargin},
                       {20, Ctrl | Shift, FoldMargin}}
            << AllVisible << AllOpen;
        QTest::newRow("Ctrl+Shift twice")
            << TClicks{{0, Ctrl | Shift, FoldMargin}, {0, Ctrl | Shift, FoldMargin}} << AllVisible
            << AllOpen;
        QTest::newRow("a click in another margin does nothing")
            << TClicks{{1, 0, 1}, {1, Ctrl | Shift, 0}} << AllVisible << AllOpen;
    }

    void FoldClicks()
    {
        // Clicks beside lines of the nested PHP document, in the fold margin unless said.
        QFETCH(TClicks, clicks);
        QFETCH(QString, visible);
        QFETCH(QString, expanded);
        TFoldingEditor f(NestedPhp);

        for (const TClick &click : clicks)
            f.Click(click.Line, click.Modifiers, click.Margin);

        QCOMPARE(f.Visible(), visible);
        QCOMPARE(f.Expanded(), expanded);
    }

    void FoldClicksNeedFolding()
    {
        // With folding switched off the fold margin ignores every click.
        TFoldingEditor f(NestedPhp);
        f.Editor.Behaviours().Folding = false;

        f.Click(1);
        f.Click(1, Ctrl);
        f.Click(1, Ctrl | Shift);

        QCOMPARE(f.Visible(), AllVisible);
        QCOMPARE(f.Expanded(), AllOpen);
    }

    void MouseClickInTheFoldMarginTogglesTheFold()
    {
        // A real mouse click beside line 1, in the fold margin.
        TFoldingEditor f(NestedPhp);
        // Mouse events are sent to the viewport by pixel position, so the window has to be on
        // screen and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&f.Editor));
        const int lineHeight = static_cast<int>(f.Editor.Send(S::SCI_TEXTHEIGHT, 1));
        const QPoint beside(32 + 16 + 7, lineHeight + lineHeight / 2);

        QTest::mouseClick(f.Editor.viewport(), Qt::LeftButton, Qt::ControlModifier, beside);

        QCOMPARE(f.Visible(), QStringLiteral("110000000011111111111"));
        QCOMPARE(f.Expanded(), QStringLiteral("-++.+.....-...-..-..."));
    }

    // Fold repair, with folding on and only then: a header that a typed comment undoes shows
    // its hidden lines again ("function other() {" closed, then "//" typed before its brace), and
    // a line whose fold state was left closed is opened when a typed brace makes it a header.
    void FoldRepair_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("headerAfter");
        QTest::addColumn<bool>("folding");
        for (const bool folding : {true, false}) {
            const char *mode = folding ? "folding on" : "folding off";
            QTest::addRow("former header, %s", mode) << 10 << 17 << "//" << false << folding;
            QTest::addRow("new header, %s", mode) << 18 << 7 << " {" << true << folding;
        }
    }

    void FoldRepair()
    {
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, headerAfter);
        QFETCH(bool, folding);
        TFoldingEditor f(NestedPhp);
        f.Editor.Behaviours().Folding = folding;
        f.Editor.Behaviours().AutoCloseBraces = false;
        // Closed: the header with its lines hidden, the plain line with its flag alone.
        if (f.IsHeader(line)) {
            f.Editor.Send(S::SCI_TOGGLEFOLD, static_cast<uptr_t>(line));
            QVERIFY(!f.IsVisible(line + 1) && !f.IsVisible(line + 2));
        } else {
            f.Editor.Send(S::SCI_SETFOLDEXPANDED, static_cast<uptr_t>(line), 0);
        }
        f.GoTo(line, column);

        QTest::keyClicks(&f.Editor, typed);
        // Colouring to the end makes sure the typed text has changed the fold levels before the
        // header state is read.
        f.Editor.Send(S::SCI_COLOURISE, 0, -1);

        QCOMPARE(f.IsHeader(line), headerAfter);
        if (headerAfter) {
            // Comparing with the folding flag covers both modes: with folding on the new header
            // has been opened, with it off the closed flag set earlier is still there.
            QCOMPARE(f.IsExpanded(line), folding);
        } else {
            // Splitting at the line feed leaves the carriage return at the end, so the expected
            // line has one as well.
            QCOMPARE(f.Editor.Text().split('\n').at(line), QByteArray("function other() //{\r"));
            QCOMPARE(f.IsVisible(line + 1), folding);
            QCOMPARE(f.IsVisible(line + 2), folding);
        }
    }

    void DeepestNestingOpensAndCloses()
    {
        // PHP ifs nested as deep as the engine's 4095 fold levels reach.
        constexpr int depth = 0xFFF - S::SC_FOLDLEVELBASE - 1;
        QByteArray text = "<?php\r\n";
        for (int i = 0; i < depth; ++i)
            text += "if ($a) {\r\n";
        for (int i = 0; i < depth; ++i)
            text += "}\r\n";
        text += "?>\r\n";
        TFoldingEditor f(text);
        sptr_t deepest = 0;
        for (int line = 0; line < f.LineCount(); ++line)
            deepest = std::max(deepest, f.Level(line) & S::SC_FOLDLEVELNUMBERMASK);
        QCOMPARE(deepest, sptr_t{0xFFF});
        const int last = static_cast<int>(f.Editor.Send(S::SCI_GETLASTCHILD, 1, -1));
        QCOMPARE(last, 2 * depth);

        f.Click(1, Ctrl);
        for (int line = 2; line <= last; ++line) {
            QVERIFY2(!f.IsVisible(line), qPrintable(QString::number(line)));
            QVERIFY(!f.IsHeader(line) || !f.IsExpanded(line));
        }
        QVERIFY(f.IsVisible(last + 1));
        QVERIFY(!f.IsExpanded(1));

        // Shift opens all 3070 levels although its count starts at 100. There are no blank lines
        // here, so the nested walks take in nothing and the outermost walk handles each line with
        // its full count.
        f.Click(1, Shift);
        QVERIFY(!f.Visible().contains('0'));
        QVERIFY(!f.Expanded().contains('+'));

        f.Click(depth, Ctrl | Shift);
        QVERIFY(!f.IsExpanded(0));
        QCOMPARE(f.Visible().count('1'), 2);

        f.Click(0, Ctrl | Shift);
        QVERIFY(!f.Visible().contains('0'));
        QVERIFY(!f.Expanded().contains('+'));
    }

    void NestingDeeperThanTheFoldLevels()
    {
        // PHP ifs nested past the last fold level: the lexer's levels run into the flag bits
        // and give lines that are blank and headers at once, whose walks nest in each other.
        constexpr int depth = 5000;
        QByteArray text = "<?php\r\n";
        for (int i = 0; i < depth; ++i)
            text += "if ($a) {\r\n\r\n";
        TFoldingEditor f(text);
        int blankHeaders = 0;
        for (int line = 0; line < f.LineCount(); ++line) {
            const sptr_t both = S::SC_FOLDLEVELHEADERFLAG | S::SC_FOLDLEVELWHITEFLAG;
            blankHeaders += (f.Level(line) & both) == both;
        }
        QVERIFY(blankHeaders > 1000);

        f.Click(1, Ctrl);
        QVERIFY(!f.IsExpanded(1));
        QVERIFY(!f.IsVisible(2));
        f.Click(1, Shift);
        QVERIFY(f.IsExpanded(1));
        QVERIFY(f.IsVisible(2));
        f.Click(0, Ctrl | Shift);
        QVERIFY(!f.IsExpanded(0));
        QVERIFY(!f.IsVisible(1));
        f.Click(0, Ctrl | Shift);
        QVERIFY(f.IsExpanded(0));
        QVERIFY(f.IsVisible(1));
    }

    void HeaderChainAsLongAsTheDocument()
    {
        // Lines that are both blank and headers: each one's walk lies inside the walk of the
        // line before, so the walks nest once per line of the document.
        constexpr int chain = 5000;
        // 5001 line breaks make 5002 lines: the header at 0, the chain from 1 to 5000, and a plain
        // last line at 5001 that stays outside the fold.
        TFoldingEditor f(QByteArray(chain + 1, '\n'), "null");
        f.Editor.Send(S::SCI_SETFOLDLEVEL, 0, S::SC_FOLDLEVELBASE | S::SC_FOLDLEVELHEADERFLAG);
        for (int line = 1; line <= chain; ++line)
            f.Editor.Send(S::SCI_SETFOLDLEVEL, static_cast<uptr_t>(line),
                          (S::SC_FOLDLEVELBASE + 1) | S::SC_FOLDLEVELHEADERFLAG |
                              S::SC_FOLDLEVELWHITEFLAG);
        int walks = 0;
        // The recorder holds a reference to a local counter that is destroyed before the editor,
        // so it has to be cleared before the test ends. Clearing it right after the click also
        // keeps later calls out of the count.
        f.Editor.Recorder = [&walks](unsigned msg, uptr_t, sptr_t, const char *) {
            walks += msg == S::SCI_GETLASTCHILD;
        };

        f.Click(0, Ctrl);

        f.Editor.Recorder = nullptr;
        // One question for the clicked line and one for each line of the chain: 1 + 5000. A lower
        // count would mean the walks did not nest as intended.
        QCOMPARE(walks, chain + 1);
        QCOMPARE(f.Visible(), QString('1') + QString(chain, '0') + QString('1'));
        QCOMPARE(f.Expanded().count('+'), chain + 1);

        // Shift opens 100 levels deep and the lines nested deeper stay closed. The engine
        // leaves the last blank line out of the nested walks: the outermost one opens it.
        f.Click(0, Shift);
        QCOMPARE(f.Visible(), QString(101, '1') + QString(chain - 101, '0') + QString(2, '1'));
        QCOMPARE(f.Expanded(), QString(100, '-') + QString(chain - 100, '+') + QString("-."));
    }

    void FoldAllLeavesTheStateOfTheWalk_data()
    {
        QTest::addColumn<bool>("php");
        QTest::addColumn<bool>("edited");
        QTest::newRow("random levels") << false << false;
        QTest::newRow("PHP, coloured to the end") << true << false;
        QTest::newRow("PHP, edited since colouring") << true << true;
    }

    void FoldAllLeavesTheStateOfTheWalk()
    {
        // Fold all three times on two identical documents in random fold states, the editor's
        // beside the walk a message per line: after each, every line, the caret and the first
        // line shown are the same. An edit before leaves colouring to do, whose fold changes
        // the editor repairs.
        QFETCH(bool, php);
        QFETCH(bool, edited);
        for (unsigned seed = 1; seed <= 30; ++seed) {
            std::mt19937 random(seed);
            const QByteArray text = php ? RandomPhp(random, 400) : QByteArray();
            TFoldingEditor mine(text, php ? "PHP" : "null");
            TFoldingEditor walked(text, php ? "PHP" : "null");
            const unsigned stateSeed = static_cast<unsigned>(random());
            // The 1 is added so that the end of the text can be picked and the empty text of the
            // random levels row does not divide by zero; there the caret is 0.
            const uptr_t caret = random() % static_cast<unsigned>(text.size() + 1);
            const uptr_t firstLine = random() % 400;
            const uptr_t editAt = random() % static_cast<unsigned>(text.size() + 1);
            for (TScintilla *editor : {&mine.Editor, &walked.Editor}) {
                // Each editor gets a fresh generator from the same seed. One generator shared by
                // both would give the second editor different states.
                std::mt19937 states(stateSeed);
                if (php)
                    RandomFoldStates(*editor, states);
                else
                    BuildRandomFolds(*editor, stateSeed, 400);
                editor->Send(S::SCI_GOTOPOS, caret);
                editor->Send(S::SCI_SETFIRSTVISIBLELINE, firstLine);
                if (edited)
                    editor->SendText(S::SCI_INSERTTEXT, editAt, "{\r\n<?php }\r\n");
            }
            // This checks the starting point, so that a difference found in the rounds below comes
            // from fold all and not from the setup.
            QCOMPARE(ViewState(mine.Editor), ViewState(walked.Editor));
            for (int round = 0; round < 3; ++round) {
                FoldAll(mine.Editor);
                WalkFoldAll(walked.Editor);
                QVERIFY2(ViewState(mine.Editor) == ViewState(walked.Editor),
                         qPrintable(QStringLiteral("seed %1, round %2").arg(seed).arg(round)));
            }
        }
    }

    void WalkMatchesTheNestedWalk_data()
    {
        QTest::addColumn<bool>("doExpand");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("visLevels");
        QTest::addColumn<bool>("givenLevel");

        QTest::newRow("Shift: open all inside") << true << true << 100 << true;
        // Each row lists doExpand, force, visLevels and whether the starting line's level is
        // passed in. Where force is false, visLevels is counted down but decides nothing.
        QTest::newRow("Ctrl: close all inside") << false << true << 0 << true;
        QTest::newRow("fold all and fold repair") << true << false << 0 << true;
        QTest::newRow("not forced, closing") << false << false << 0 << true;
        QTest::newRow("forced, two levels") << true << true << 2 << true;
        // With one level the lines inside are shown but their headers closed, and the nested
        // walks, left with 0, hide the blank lines they take in.
        QTest::newRow("forced, one level") << true << true << 1 << false;
        QTest::newRow("levels read, opening") << true << false << 3 << false;
        QTest::newRow("levels read, forced") << true << true << 100 << false;
    }

    void WalkMatchesTheNestedWalk()
    {
        // The same walk on two identical documents of random folds: the editor's walk and the
        // one written with nested calls send the same messages and leave the same lines.
        QFETCH(bool, doExpand);
        QFETCH(bool, force);
        QFETCH(int, visLevels);
        QFETCH(bool, givenLevel);
        TFoldingEditor mine("", "null");
        TFoldingEditor nested("", "null");
        // The recorders write into these vectors by reference, and the vectors are destroyed
        // before the editors. Each recorder is therefore cleared as soon as its walk is over.
        TMessages mineSent, nestedSent;
        const auto recordInto = [](TMessages &sent) {
            return [&sent](unsigned msg, uptr_t wParam, sptr_t lParam, const char *) {
                sent.emplace_back(msg, wParam, lParam);
            };
        };

        for (unsigned seed = 1; seed <= 40; ++seed) {
            BuildRandomFolds(mine.Editor, seed, 300);
            BuildRandomFolds(nested.Editor, seed, 300);
            // The start varies with the seed but stays below 250, so at least 50 of the 300 lines
            // follow it: seed 35 starts at 245, seed 36 at 2.
            const int start = static_cast<int>(seed * 7 % 250);
            // This is read before recording starts, since the query belongs to neither walk. The
            // starting line may or may not be a header, so the given level sometimes has the
            // header flag and sometimes not.
            const sptr_t level = givenLevel ? mine.Level(start) : -1;
            sptr_t mineLine = start, nestedLine = start;
            mineSent.clear();
            nestedSent.clear();

            mine.Editor.Recorder = recordInto(mineSent);
            ExpandWalk(mine.Editor, mineLine, doExpand, force, visLevels, level);
            mine.Editor.Recorder = nullptr;
            nested.Editor.Recorder = recordInto(nestedSent);
            RecursiveWalk(nested.Editor, nestedLine, doExpand, force, visLevels, level);
            nested.Editor.Recorder = nullptr;

            QVERIFY2(mineSent == nestedSent, qPrintable(QString::number(seed)));
            // The final line matters as much as the messages, because a caller such as WalkFoldAll
            // carries on from where the walk stopped.
            QCOMPARE(mineLine, nestedLine);
            QCOMPARE(LineStates(mine.Editor), LineStates(nested.Editor));
        }
    }
};

QTEST_MAIN(TestFolding)
#include "test_folding.moc"
