// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "documents/OpenFiles.h"
#include "editor/TSciBehaviours.h"
#include "editor/TScintilla.h"

#include <QtTest>

using S = QsciScintillaBase;

namespace {

// Types text into the widget as key events, one character at a time.
void Type(QWidget *widget, const QString &text)
{
    // A QChar is one UTF-16 unit, so a character outside the Basic Multilingual Plane would arrive
    // as two events, one for each surrogate.
    for (const QChar c : text) {
        // An ASCII character has a Qt key code that keyClick derives from the char. Other
        // characters have no such mapping here, so the event carries an unknown key and the text
        // itself.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, static_cast<char>(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Loads text as a fresh document with no undo history, so that filling the widget is not itself an
// undo step. The caret is a byte offset, and going there also collapses the selection. SCI_SETTEXT
// reads up to the first NUL, so text must not hold one.
void SetDocument(TScintilla &editor, const QByteArray &text, int caret)
{
    editor.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
    editor.Send(S::SCI_EMPTYUNDOBUFFER);
    editor.Send(S::SCI_GOTOPOS, static_cast<uptr_t>(caret));
}

// The position counts bytes, not characters: behind a lone é in UTF-8 it is 2.
int Caret(const TScintilla &editor)
{
    return static_cast<int>(editor.Send(S::SCI_GETCURRENTPOS));
}

// The selection's other end. It equals Caret() when nothing is selected, which is how the tests
// check that an edit left no selection behind.
int Anchor(const TScintilla &editor)
{
    return static_cast<int>(editor.Send(S::SCI_GETANCHOR));
}

// Waits until the window system has exposed the widget, since the tests go on to send it keys or
// make it paint. It returns false on a timeout, so callers wrap it in QVERIFY.
bool Show(QWidget &widget)
{
    widget.resize(640, 400);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

// Serves as a filter as well as a name table: the empty string tells the recorder in
// BraceHighlighting to ignore the message.
QString MessageName(unsigned msg)
{
    switch (msg) {
    case S::SCI_BRACEHIGHLIGHT:
        return QStringLiteral("BRACEHIGHLIGHT");
    case S::SCI_BRACEBADLIGHT:
        return QStringLiteral("BRACEBADLIGHT");
    case S::SCI_SETHIGHLIGHTGUIDE:
        return QStringLiteral("SETHIGHLIGHTGUIDE");
    default:
        return {};
    }
}

} // namespace

// Qt Test runs each test slot once for every row of the slot with the same name and the suffix
// _data. A fresh editor or window is built for each row, so no state passes from one row to the
// next.
class TestBehaviours : public QObject {
    Q_OBJECT
private slots:
    void AutoCloseGivesThePartner_data()
    {
        // Rows must stream their values in this order and with exactly these types. A bare literal
        // is stored as a QString, which is why the expected texts are wrapped in QByteArray.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("braces");
        QTest::addColumn<bool>("quotes");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");

        QTest::newRow("(") << "(" << true << true << QByteArray("()") << 1;
        QTest::newRow("[") << "[" << true << true << QByteArray("[]") << 1;
        QTest::newRow("{") << "{" << true << true << QByteArray("{}") << 1;
        QTest::newRow("double quote") << "\"" << true << true << QByteArray("\"\"") << 1;
        QTest::newRow("apostrophe") << "'" << true << true << QByteArray("''") << 1;
        QTest::newRow("after text") << "f(" << true << true << QByteArray("f()") << 2;
        // A quote typed in front of an auto-inserted one does not step over it. The first key
        // gives two quotes with the caret at 1; the second adds another pair there, making four
        // with the caret at 2.
        QTest::newRow("double quote twice")
            << "\"\"" << true << true << QByteArray("\"\"\"\"") << 2;
        // The typed bracket is inserted as well: "(" gives "()" with the caret at 1, then ")" goes
        // in at 1 and the caret moves to 2, before the partner added earlier.
        QTest::newRow(") before an auto-inserted )")
            << "()" << true << true << QByteArray("())") << 2;
        // Each partner goes in right behind the caret, so the closers come out in reverse order:
        // "()", "([])", "([{}])", with the caret at 3.
        QTest::newRow("nested") << "([{" << true << true << QByteArray("([{}])") << 3;
        // One character but two bytes, hence caret 2. This row takes the non-ASCII branch of Type.
        QTest::newRow("é") << QStringLiteral("é") << true << true << QByteArray("\xC3\xA9") << 2;
        QTest::newRow("letter") << "a" << true << true << QByteArray("a") << 1;
        QTest::newRow(")") << ")" << true << true << QByteArray(")") << 1;
        QTest::newRow("]") << "]" << true << true << QByteArray("]") << 1;
        QTest::newRow("}") << "}" << true << true << QByteArray("}") << 1;
        QTest::newRow("<") << "<" << true << true << QByteArray("<") << 1;
        QTest::newRow("backquote") << "`" << true << true << QByteArray("`") << 1;
        QTest::newRow("( with braces off") << "(" << false << true << QByteArray("(") << 1;
        QTest::newRow("{ with braces off") << "{" << false << true << QByteArray("{") << 1;
        // The two switches are independent: an apostrophe still gets its partner while braces are
        // off.
        QTest::newRow("quote with braces off") << "'" << false << true << QByteArray("''") << 1;
        QTest::newRow("\" with quotes off") << "\"" << true << false << QByteArray("\"") << 1;
        QTest::newRow("[ with quotes off") << "[" << true << false << QByteArray("[]") << 1;
    }

    void AutoCloseGivesThePartner()
    {
        // Keys typed into an empty editor.
        QFETCH(QString, typed);
        QFETCH(bool, braces);
        QFETCH(bool, quotes);
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        TScintilla editor;
        QVERIFY(Show(editor));
        editor.Behaviours().AutoCloseBraces = braces;
        editor.Behaviours().AutoCloseQuotes = quotes;

        Type(&editor, typed);

        QCOMPARE(editor.Text(), text);
        QCOMPARE(Caret(editor), caret);
        QCOMPARE(Anchor(editor), caret);
    }

    void AutoIndentKeepsTheIndentation_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("eolMode");
        QTest::addColumn<bool>("keepIndent");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("caretAfter");

        // Copied into ints because the eolMode column is declared as int, and a row's value must
        // have the column's exact type.
        const int crlf = S::SC_EOL_CRLF, cr = S::SC_EOL_CR, lf = S::SC_EOL_LF;
        // The caret moves from 4 past two line-end bytes and one tab, to 7. With CR or LF alone
        // the line end is one byte, so the rows below expect 6.
        QTest::newRow("after a tab-indented line, CR LF")
            << QByteArray("\tfoo") << 4 << crlf << true << QByteArray("\tfoo\r\n\t") << 7;
        QTest::newRow("after a tab-indented line, CR")
            << QByteArray("\tfoo") << 4 << cr << true << QByteArray("\tfoo\r\t") << 6;
        QTest::newRow("after a tab-indented line, LF")
            << QByteArray("\tfoo") << 4 << lf << true << QByteArray("\tfoo\n\t") << 6;
        // The caret's own line is empty, so the indentation comes from the line above it: 6 + 2 +
        // 1 = 9.
        QTest::newRow("under an empty line")
            << QByteArray("\tfoo\r\n") << 6 << crlf << true << QByteArray("\tfoo\r\n\r\n\t") << 9;
        QTest::newRow("under empty lines, LF") << QByteArray("\t\tfoo\n\n\n") << 8 << lf << true
                                               << QByteArray("\t\tfoo\n\n\n\n\t\t") << 11;
        QTest::newRow("under empty lines, CR") << QByteArray("\t\tfoo\r\r") << 7 << cr << true
                                               << QByteArray("\t\tfoo\r\r\r\t\t") << 10;
        // Two spaces count as content, so the search stops at this line and copies its two
        // columns, not the tab of the line above: 8 + 2 + 2 = 12.
        QTest::newRow("a line of blanks is not empty")
            << QByteArray("\tfoo\r\n  ") << 8 << crlf << true << QByteArray("\tfoo\r\n  \r\n  ")
            << 12;
        // The width is copied, not the bytes. With tabs of 4 columns, four spaces, a tab and two
        // spaces reach column 10, rebuilt as two tabs and two spaces: 8 + 2 + 4 = 14.
        QTest::newRow("columns rebuilt as tabs and spaces")
            << QByteArray("    \t  x") << 8 << crlf << true << QByteArray("    \t  x\r\n\t\t  ")
            << 14;
        // The search ends at "bar", the first line upwards that is not empty, and does not go on
        // to the indented line above it.
        QTest::newRow("nearest line with characters has no indentation")
            << QByteArray("\tfoo\r\nbar\r\n") << 11 << crlf << true
            << QByteArray("\tfoo\r\nbar\r\n\r\n") << 13;
        QTest::newRow("no line above has characters")
            << QByteArray("\r\n\r\n") << 4 << crlf << true << QByteArray("\r\n\r\n\r\n") << 6;
        QTest::newRow("empty document")
            << QByteArray() << 0 << crlf << true << QByteArray("\r\n") << 2;
        QTest::newRow("line above not indented")
            << QByteArray("foo") << 3 << crlf << true << QByteArray("foo\r\n") << 5;
        // The blanks between the caret and "bar" are dropped, so the rest of the line starts
        // exactly at the copied indentation and the caret stands right before it.
        QTest::newRow("middle of an indented line, CR LF")
            << QByteArray("\tfoo   bar") << 4 << crlf << true << QByteArray("\tfoo\r\n\tbar") << 7;
        QTest::newRow("middle of an indented line, CR")
            << QByteArray("\tfoo \t bar") << 4 << cr << true << QByteArray("\tfoo\r\tbar") << 6;
        QTest::newRow("middle of an indented line, LF")
            << QByteArray("\tfoo  bar") << 4 << lf << true << QByteArray("\tfoo\n\tbar") << 6;
        QTest::newRow("KeepIndent off")
            << QByteArray("\tfoo") << 4 << crlf << false << QByteArray("\tfoo\r\n") << 6;
    }

    void AutoIndentKeepsTheIndentation()
    {
        // Enter pressed in a document with the given line-end mode.
        QFETCH(QByteArray, before);
        QFETCH(int, caret);
        QFETCH(int, eolMode);
        QFETCH(bool, keepIndent);
        QFETCH(QByteArray, after);
        QFETCH(int, caretAfter);
        TScintilla editor;
        QVERIFY(Show(editor));
        editor.Behaviours().KeepIndent = keepIndent;
        // The mode decides which bytes Enter inserts. It does not convert line ends already in the
        // text, so each row's text uses the ends that match its mode.
        editor.Send(S::SCI_SETEOLMODE, static_cast<uptr_t>(eolMode));
        SetDocument(editor, before, caret);

        QTest::keyClick(&editor, Qt::Key_Return);

        QCOMPARE(editor.Text(), after);
        QCOMPARE(Caret(editor), caretAfter);
        QCOMPARE(Anchor(editor), caretAfter);
    }

    void BraceHighlighting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("hilite");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("guide");

        // The first number is the brace beside the caret, the second its partner. The guide is the
        // smaller of their two columns, here 0.
        QTest::newRow("brace before the caret")
            << QByteArray("(a)") << 3 << true
            << QStringList{"BRACEHIGHLIGHT 2 0", "SETHIGHLIGHTGUIDE 0"} << 0;
        QTest::newRow("brace after the caret")
            << QByteArray("(a)") << 0 << true
            << QStringList{"BRACEHIGHLIGHT 0 2", "SETHIGHLIGHTGUIDE 0"} << 0;
        // The caret at 2 has ")" at 1 before it and "[" at 2 after it. The pair reported is 1 and
        // 0, so the bracket after the caret is not considered.
        QTest::newRow("braces on both sides: the one before wins")
            << QByteArray("()[a]") << 2 << true
            << QStringList{"BRACEHIGHLIGHT 1 0", "SETHIGHLIGHTGUIDE 0"} << 0;
        QTest::newRow("unmatched before the caret")
            << QByteArray("a)") << 2 << true
            << QStringList{"BRACEBADLIGHT 1", "SETHIGHLIGHTGUIDE 0"} << 0;
        QTest::newRow("unmatched after the caret")
            << QByteArray("a{b") << 1 << true
            << QStringList{"BRACEBADLIGHT 1", "SETHIGHLIGHTGUIDE 0"} << 0;
        // Positions of -1 clear an earlier highlight, so a message is expected even though there
        // is nothing to light.
        QTest::newRow("no brace beside the caret")
            << QByteArray("(abc)") << 2 << true
            << QStringList{"BRACEHIGHLIGHT -1 -1", "SETHIGHLIGHTGUIDE 0"} << 0;
        QTest::newRow("no brace at the start of the document")
            << QByteArray("ab(c)") << 0 << true
            << QStringList{"BRACEHIGHLIGHT -1 -1", "SETHIGHLIGHTGUIDE 0"} << 0;
        // The closing brace stands at column 4, its partner at column 11.
        QTest::newRow("guide at the smaller column")
            << QByteArray("\tif (x) {\r\n\t\ty;\r\n\t}") << 19 << true
            << QStringList{"BRACEHIGHLIGHT 18 8", "SETHIGHLIGHTGUIDE 4"} << 4;
        // The brackets are at bytes 2 and 13, both behind two tabs, so both stand at column 8.
        QTest::newRow("guide with the caret before the opening brace")
            << QByteArray("\t\t[\r\n\t\t\tx\r\n\t\t]") << 2 << true
            << QStringList{"BRACEHIGHLIGHT 2 13", "SETHIGHLIGHTGUIDE 8"} << 8;
        // Switched off, the behaviour sends none of the three messages, not even the clearing one.
        QTest::newRow("BraceHilite off") << QByteArray("(a)") << 3 << false << QStringList{} << 0;
    }

    void BraceHighlighting()
    {
        // The caret is placed, then the editor paints and the engine reports SCN_UPDATEUI.
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(bool, hilite);
        QFETCH(QStringList, messages);
        QFETCH(int, guide);
        TScintilla editor;
        QVERIFY(Show(editor));
        editor.Behaviours().BraceHilite = hilite;
        // Done before the recorder is attached, so messages from the setup cannot get into the
        // list.
        SetDocument(editor, text, caret);
        QStringList seen;
        editor.Recorder = [&seen](unsigned msg, uptr_t wParam, sptr_t lParam, const char *) {
            const QString name = MessageName(msg);
            if (name.isEmpty())
                return;
            // wParam is unsigned. The cast turns an invalid position back into -1 instead of a
            // huge number.
            QString entry = name + ' ' + QString::number(static_cast<sptr_t>(wParam));
            if (msg == S::SCI_BRACEHIGHLIGHT)
                entry += ' ' + QString::number(lParam);
            seen << entry;
        };

        // repaint() paints before it returns, unlike update(), which would leave the paint to the
        // event loop and the list empty at the comparison.
        editor.repaint();

        // The lambda refers to seen, which is destroyed before the editor, so the recorder must
        // not stay attached past this test.
        editor.Recorder = nullptr;
        QCOMPARE(seen, messages);
        QCOMPARE(static_cast<int>(editor.Send(S::SCI_GETHIGHLIGHTGUIDE)), guide);
    }

    void BehaviourEditsAreUndoableUserEdits_data()
    {
        QTest::addColumn<QByteArray>("before");
        // An int holds both kinds of key: Qt's codes for printable ASCII equal the characters, so
        // '(' serves as Qt::Key_ParenLeft.
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("added");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QByteArrayList>("undoSteps");

        // The engine merges a typed character and the partner added behind it into one step.
        QTest::newRow("auto-close")
            << QByteArray("f") << int('(') << QByteArray("(") << QByteArray(")")
            << QByteArray("f()") << QByteArrayList{QByteArray("f")};
        // The indentation is a step of its own, undone before the line break.
        QTest::newRow("auto-indent")
            << QByteArray("\tf") << int(Qt::Key_Return) << QByteArray("\r\n") << QByteArray("\t")
            << QByteArray("\tf\r\n\t") << QByteArrayList{QByteArray("\tf\r\n"), QByteArray("\tf")};
    }

    void BehaviourEditsAreUndoableUserEdits()
    {
        // A document loaded from a file, so nothing is modified, then one key.
        QFETCH(QByteArray, before);
        QFETCH(int, key);
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, added);
        QFETCH(QByteArray, after);
        QFETCH(QByteArrayList, undoSteps);
        // Declared before the window, so the directory is removed after the window is gone.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.php"));
        WriteFileBytes(path, before);
        TWindowFixture f;
        QVERIFY(Show(f.W()));
        TScintilla &editor = *f.W().sMain;
        f.W().Run([&] { editor.LoadDocumentFile(path); });
        editor.Send(S::SCI_DOCUMENTEND);
        // The starting point for the check after the key: without it, a document already marked as
        // modified would pass that check.
        QVERIFY(!f.W().OpenFiles()[0].Modified);
        QList<QPair<QByteArray, int>> insertions;
        // A copy of the handler already installed. The replacement calls it last, so whatever it
        // does for the window still happens while the test listens.
        const TSciModifiedEvent chained = editor.OnModified;
        editor.OnModified = [&insertions, chained](QObject *sender, int position,
                                                   int modificationType, const char *text, int len,
                                                   int linesAdded, int line, int now, int prev) {
            // The type is a set of flags, and deletions and style changes come through here too.
            // The text is copied with its length, as the engine does not promise a terminating
            // NUL.
            if (modificationType & S::SC_MOD_INSERTTEXT)
                insertions.append({QByteArray(text, len), modificationType});
            chained(sender, position, modificationType, text, len, linesAdded, line, now, prev);
        };

        QTest::keyClick(&editor, static_cast<Qt::Key>(key));

        QCOMPARE(editor.Text(), after);
        // Exactly one insertion for the key and one for the behaviour. A CR LF line break counts
        // as one insertion.
        QCOMPARE(insertions.size(), 2);
        QCOMPARE(insertions[0].first, typed);
        QCOMPARE(insertions[1].first, added);
        const int userInsertion = S::SC_MOD_INSERTTEXT | S::SC_PERFORMED_USER;
        // Masked because other flags may be set beside these two. The user flag marks the added
        // text as an ordinary edit rather than the work of undo or redo.
        QCOMPARE(insertions[1].second & userInsertion, userInsertion);
        QVERIFY(f.W().OpenFiles()[0].Modified);
        for (const QByteArray &step : undoSteps) {
            f.W().aUndoExecute(&f.W());
            QCOMPARE(editor.Text(), step);
        }
        // With nothing left to undo, the listed steps are all there are: an extra step hidden in
        // the edit would fail here.
        QVERIFY(!editor.Send(S::SCI_CANUNDO));
    }
};

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestBehaviours)
#include "test_behaviours.moc"
