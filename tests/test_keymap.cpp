// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "editor/TScintilla.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using S = QsciScintillaBase;

namespace {

// The modifiers are kept as plain int because the modifiers columns below are declared as int, and
// QtTest checks the type of each value streamed into a row against its column. Every flag is a bit
// of its own, so adding two different ones, as in Ctrl + Shift, gives the same value as or-ing
// them. Adding the same flag twice would carry into another bit.
constexpr int Ctrl = Qt::ControlModifier;
constexpr int Shift = Qt::ShiftModifier;
constexpr int Alt = Qt::AltModifier;
constexpr int Keypad = Qt::KeypadModifier;

// Loads the text and selects from anchor to caret, both counted as byte positions, so a "\r\n"
// takes up two. Equal values give a bare caret.
void SetText(TScintilla &editor, const QByteArray &text, int anchor, int caret)
{
    editor.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
    editor.Send(S::SCI_SETSEL, static_cast<uptr_t>(anchor), caret);
    // The undo history is emptied last because setting the text is itself an undoable change.
    // Otherwise the undo rows could go back past "abc" to whatever the editor held before.
    editor.Send(S::SCI_EMPTYUNDOBUFFER);
}

// Sends a press and a release straight to the widget. The key and modifiers arrive as the ints
// stored in the data rows, and the casts turn them back into the types Qt expects.
void Click(QWidget *widget, int key, int modifiers)
{
    QTest::keyClick(widget, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
}

} // namespace

// Each test loads a known text, sends key events to the editor and compares what they left: text,
// clipboard, zoom, scroll position, selection or focus. One main window is shared by the whole
// run, so init() resets before each row the state that a new text does not replace. The focus test
// is the exception: it builds its own small window, because it needs neighbours that could take
// the focus.
class TestKeyMap : public QObject {
    Q_OBJECT
private:
    // Empty until initTestCase() has run, so E() must not be called before that.
    std::unique_ptr<TWindowFixture> F;
    TScintilla &E() { return *F->W().sMain; }

private slots:
    void initTestCase()
    {
        F = std::make_unique<TWindowFixture>();
        F->W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&F->W()));
    }
    void cleanupTestCase() { F.reset(); }
    // QtTest runs this before every test function and again before every data row. Loading a new
    // text changes neither the zoom nor the clipboard, so a row would otherwise inherit them: the
    // "abc" cut by the Shift+Delete row would fail the later rows that expect an empty clipboard.
    void init()
    {
        E().Send(S::SCI_SETZOOM, 0);
        QApplication::clipboard()->clear();
    }

    void BoundKeysRunTheirCommands_data()
    {
        // Each row must stream its nine values in this order. A bare string literal becomes a
        // QString, which is why values for the QByteArray columns are wrapped explicitly, and the
        // key enumerators are cast to match their int column.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("typedFirst");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("expectedText");
        QTest::addColumn<QString>("expectedClipboard");

        QTest::newRow("Shift+Delete cuts")
            << QByteArray("abc def") << 0 << 3 << ""
            << "" << int(Qt::Key_Delete) << Shift << QByteArray(" def") << "abc";
        QTest::newRow("Shift+Insert pastes")
            << QByteArray("abc") << 3 << 3 << "XY"
            << "" << int(Qt::Key_Insert) << Shift << QByteArray("abcXY") << "XY";
        QTest::newRow("Ctrl+Insert copies")
            << QByteArray("abc def") << 4 << 7 << ""
            << "" << int(Qt::Key_Insert) << Ctrl << QByteArray("abc def") << "def";
        // The three typed letters are expected to form one undo step, so a single chord takes
        // "abcxyz" back to "abc".
        QTest::newRow("Alt+Backspace undoes")
            << QByteArray("abc") << 3 << 3 << ""
            << "xyz" << int(Qt::Key_Backspace) << Alt << QByteArray("abc") << "";
        QTest::newRow("Ctrl+Z undoes")
            << QByteArray("abc") << 3 << 3 << ""
            << "xyz" << int(Qt::Key_Z) << Ctrl << QByteArray("abc") << "";
        QTest::newRow("Ctrl+D duplicates the selection")
            << QByteArray("abc") << 0 << 2 << ""
            << "" << int(Qt::Key_D) << Ctrl << QByteArray("ababc") << "";
        QTest::newRow("Ctrl+D duplicates the line when nothing is selected")
            << QByteArray("ab\r\ncd") << 1 << 1 << ""
            << "" << int(Qt::Key_D) << Ctrl << QByteArray("ab\r\nab\r\ncd") << "";
        // The first line with its line end fills positions 0 to 4, so position 6 is inside "two",
        // just behind its "t".
        QTest::newRow("Ctrl+T swaps the caret's line with the one above")
            << QByteArray("one\r\ntwo\r\nend") << 6 << 6 << ""
            << "" << int(Qt::Key_T) << Ctrl << QByteArray("two\r\none\r\nend") << "";
        QTest::newRow("Ctrl+Shift+T copies the line")
            << QByteArray("one\r\ntwo") << 1 << 1 << ""
            << "" << int(Qt::Key_T) << Ctrl + Shift << QByteArray("one\r\ntwo") << "one\r\n";
        // The next two rows start alike and both leave "two". They differ in the clipboard alone:
        // cutting puts "one\r\n" there, line end included, while deleting leaves it empty.
        QTest::newRow("Ctrl+L cuts the line")
            << QByteArray("one\r\ntwo") << 1 << 1 << ""
            << "" << int(Qt::Key_L) << Ctrl << QByteArray("two") << "one\r\n";
        QTest::newRow("Ctrl+Shift+L deletes the line")
            << QByteArray("one\r\ntwo") << 1 << 1 << ""
            << "" << int(Qt::Key_L) << Ctrl + Shift << QByteArray("two") << "";
        QTest::newRow("Ctrl+U lowers the case")
            << QByteArray("MiXeD!") << 0 << 5 << ""
            << "" << int(Qt::Key_U) << Ctrl << QByteArray("mixed!") << "";
        QTest::newRow("Ctrl+Shift+U raises the case")
            << QByteArray("MiXeD!") << 0 << 5 << ""
            << "" << int(Qt::Key_U) << Ctrl + Shift << QByteArray("MIXED!") << "";
        QTest::newRow("Ctrl+Backspace deletes the word to the left")
            << QByteArray("one two") << 7 << 7 << ""
            << "" << int(Qt::Key_Backspace) << Ctrl << QByteArray("one ") << "";
    }
    void BoundKeysRunTheirCommands()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, clipboard);
        QFETCH(QString, typedFirst);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, expectedText);
        QFETCH(QString, expectedClipboard);

        SetText(E(), text, anchor, caret);
        if (!clipboard.isEmpty())
            QApplication::clipboard()->setText(clipboard);
        // An undo row expects the text it started with, so it would also pass if the typing had
        // never reached the editor. Checking the typed text first rules that out.
        if (!typedFirst.isEmpty()) {
            QTest::keyClicks(&E(), typedFirst);
            QCOMPARE(E().Text(), text + typedFirst.toUtf8());
        }
        Click(&E(), key, modifiers);
        QCOMPARE(E().Text(), expectedText);
        QCOMPARE(QApplication::clipboard()->text(), expectedClipboard);
    }

    void KeypadZoomsAndResetsTheZoom()
    {
        // The engine widget would type these as "+", "-" and "/": they zoom instead.
        SetText(E(), "abc", 1, 1);
        Click(&E(), Qt::Key_Plus, Ctrl + Keypad);
        QCOMPARE(E().Send(S::SCI_GETZOOM), sptr_t{1});
        Click(&E(), Qt::Key_Plus, Ctrl + Keypad);
        Click(&E(), Qt::Key_Plus, Ctrl + Keypad);
        QCOMPARE(E().Send(S::SCI_GETZOOM), sptr_t{3});
        Click(&E(), Qt::Key_Minus, Ctrl + Keypad);
        QCOMPARE(E().Send(S::SCI_GETZOOM), sptr_t{2});
        // The reset is tried from a zoom of 2, where one more step down would give 1. Reaching 0
        // therefore shows a reset and not another decrement.
        Click(&E(), Qt::Key_Slash, Ctrl + Keypad);
        QCOMPARE(E().Send(S::SCI_GETZOOM), sptr_t{0});
        QCOMPARE(E().Text(), QByteArray("abc"));
    }

    void PlainKeypadKeysStillType()
    {
        SetText(E(), "", 0, 0);
        // The same three keys as in the zoom test, now without Ctrl, and then plus once more with
        // Shift held: the four clicks must give "+-/+" in that order and leave the zoom at 0.
        Click(&E(), Qt::Key_Plus, Keypad);
        Click(&E(), Qt::Key_Minus, Keypad);
        Click(&E(), Qt::Key_Slash, Keypad);
        Click(&E(), Qt::Key_Plus, Shift + Keypad);
        QCOMPARE(E().Text(), QByteArray("+-/+"));
        QCOMPARE(E().Send(S::SCI_GETZOOM), sptr_t{0});
    }

    // A null eventText selects the ordinary key click; any other value is sent as the text of the
    // event. This lets a row imitate a platform whose chords carry a letter or a control
    // character, which an editor could mistake for typing.
    void UnboundChordsDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("eventText"); // null: the text a test key click carries
        QTest::newRow("Ctrl+[") << int(Qt::Key_BracketLeft) << Ctrl << QString();
        QTest::newRow("Ctrl+]") << int(Qt::Key_BracketRight) << Ctrl << QString();
        QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << Ctrl + Shift << QString();
        QTest::newRow("Ctrl+Shift+N with its control character")
            << int(Qt::Key_N) << Ctrl + Shift << QStringLiteral("\x0e");
        QTest::newRow("Ctrl+Shift+Numpad +")
            << int(Qt::Key_Plus) << Ctrl + Shift + Keypad << QString();
        QTest::newRow("Ctrl+Numpad *") << int(Qt::Key_Asterisk) << Ctrl + Keypad << QString();
        // The same key and Ctrl zoom in when the keypad flag is set, so this row shows that the
        // binding depends on that flag.
        QTest::newRow("Ctrl++ off the keypad") << int(Qt::Key_Plus) << Ctrl << QString();
        QTest::newRow("Meta+A") << int(Qt::Key_A) << int(Qt::MetaModifier) << QString();
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << Ctrl + Shift << QString();
        QTest::newRow("Ctrl+Page Up") << int(Qt::Key_PageUp) << Ctrl << QString();
        // Alt chords carry their letter, under X11 as in a test's key click.
        QTest::newRow("Alt+Q") << int(Qt::Key_Q) << Alt << QStringLiteral("q");
        QTest::newRow("Alt+Shift+W") << int(Qt::Key_W) << Alt + Shift << QStringLiteral("W");
        QTest::newRow("Alt+J") << int(Qt::Key_J) << Alt << QStringLiteral("j");
        QTest::newRow("Alt+5") << int(Qt::Key_5) << Alt << QStringLiteral("5");
        QTest::newRow("Alt+Space") << int(Qt::Key_Space) << Alt << QStringLiteral(" ");
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << Alt << QString();
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << Alt << QString();
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << Alt << QString();
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << Alt << QString();
        QTest::newRow("Alt+Page Down") << int(Qt::Key_PageDown) << Alt << QString();
        QTest::newRow("Alt+Delete") << int(Qt::Key_Delete) << Alt << QString();
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << Alt << QStringLiteral("\r");
        QTest::newRow("Alt+Tab") << int(Qt::Key_Tab) << Alt << QStringLiteral("\t");
        QTest::newRow("Shift+Alt+Backspace") << int(Qt::Key_Backspace) << Alt + Shift << QString();
        QTest::newRow("Ctrl+Alt+Q") << int(Qt::Key_Q) << Ctrl + Alt << QStringLiteral("q");
        QTest::newRow("Ctrl+Alt+Home") << int(Qt::Key_Home) << Ctrl + Alt << QString();
        QTest::newRow("Meta+Q") << int(Qt::Key_Q) << int(Qt::MetaModifier) << QStringLiteral("q");
        QTest::newRow("Meta+Up") << int(Qt::Key_Up) << int(Qt::MetaModifier) << QString();
        QTest::newRow("Meta+Backspace")
            << int(Qt::Key_Backspace) << int(Qt::MetaModifier) << QString();
        QTest::newRow("Alt+Meta+End")
            << int(Qt::Key_End) << Alt + int(Qt::MetaModifier) << QString();
    }
    void UnboundChordsDoNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, eventText);
        // The engine's own key map would move the caret a paragraph on Ctrl+[ and Ctrl+]; the
        // scroll area under the engine would scroll on Alt+arrows.
        QByteArray tail;
        // The extra lines make the document taller than the view. Without them the first visible
        // line could not be moved to 1, and scrolling would go unnoticed.
        for (int i = 0; i < 300; ++i)
            tail += "\r\nline";
        // "def" starts at position 7, behind "abc" and two line ends, so 9 lies between "e" and
        // "f". Typing "x" there gives "dexf" with the caret at 10, the position expected after the
        // chord. It also leaves one step to undo, so an undo by the chord would show.
        SetText(E(), "abc\r\n\r\ndef\r\n\r\nghi" + tail, 9, 9);
        QTest::keyClicks(&E(), "x");
        E().Send(S::SCI_SETFIRSTVISIBLELINE, 1);
        const sptr_t firstVisible = E().Send(S::SCI_GETFIRSTVISIBLELINE);
        QCOMPARE(firstVisible, sptr_t{1});
        if (eventText.isNull())
            Click(&E(), key, modifiers);
        else
            QTest::sendKeyEvent(QTest::Click, &E(), static_cast<Qt::Key>(key), eventText,
                                Qt::KeyboardModifiers(modifiers));
        QCOMPARE(E().Text(), "abc\r\n\r\ndexf\r\n\r\nghi" + tail);
        QCOMPARE(E().Send(S::SCI_GETFIRSTVISIBLELINE), firstVisible);
        QCOMPARE(E().Send(S::SCI_GETXOFFSET), sptr_t{0});
        QCOMPARE(E().Send(S::SCI_GETCURRENTPOS), sptr_t{10});
        QCOMPARE(E().Send(S::SCI_GETANCHOR), sptr_t{10});
        QCOMPARE(E().Send(S::SCI_GETZOOM), sptr_t{0});
        QVERIFY(E().Send(S::SCI_CANUNDO));
    }

    void BoundAltChordsStillAct_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The caret comes before the anchor here, the reverse of the order SetText() takes them
        // in.
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("selections");
        // From the caret at 5 in "one two\r\nthree four": the caret and anchor afterwards (for a
        // rectangle, the caret's line), and how many selections there are.
        QTest::newRow("Alt+End: end of the display line") << int(Qt::Key_End) << Alt << 7 << 7 << 1;
        QTest::newRow("Alt+Home: start of the display line")
            << int(Qt::Key_Home) << Alt << 0 << 0 << 1;
        QTest::newRow("Ctrl+Alt+Right: word part")
            << int(Qt::Key_Right) << Ctrl + Alt << 7 << 7 << 1;
        // The text has no blank line to stop at, so the move runs to the end: nine bytes of first
        // line with its line end plus ten of "three four" make 19.
        QTest::newRow("Ctrl+Alt+Down: paragraph")
            << int(Qt::Key_Down) << Ctrl + Alt << 19 << 19 << 1;
        // The 1 is the line the caret lands on, the 5 is the unmoved anchor, and the 2 counts one
        // selection for each line the rectangle covers.
        QTest::newRow("Shift+Alt+Down: rectangle")
            << int(Qt::Key_Down) << Shift + Alt << 1 << 5 << 2;
    }
    void BoundAltChordsStillAct()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, caret);
        QFETCH(int, anchor);
        QFETCH(int, selections);
        SetText(E(), "one two\r\nthree four", 5, 5);
        Click(&E(), key, modifiers);
        QCOMPARE(E().Text(), QByteArray("one two\r\nthree four"));
        QCOMPARE(E().Send(S::SCI_GETSELECTIONS), sptr_t(selections));
        if (selections > 1) {
            QCOMPARE(E().Send(S::SCI_GETSELECTIONMODE), sptr_t(S::SC_SEL_RECTANGLE));
            // The caret goes down to the next line; its column there depends on the font.
            const sptr_t rectCaret = E().Send(S::SCI_GETRECTANGULARSELECTIONCARET);
            QCOMPARE(E().Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(rectCaret)),
                     sptr_t(caret));
            QCOMPARE(E().Send(S::SCI_GETRECTANGULARSELECTIONANCHOR), sptr_t(anchor));
        } else {
            QCOMPARE(E().Send(S::SCI_GETCURRENTPOS), sptr_t(caret));
            QCOMPARE(E().Send(S::SCI_GETANCHOR), sptr_t(anchor));
        }
    }

    void TabEnterAndArrowsKeepTheFocus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("expectedText");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << QByteArray("a\tb");
        // Qt reports Shift+Tab as a key of its own, Key_Backtab. With the caret behind the "a" the
        // text must stay "ab", and the focus must not go back to the field above.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Shift << QByteArray("ab");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << QByteArray("a\r\nb");
        QTest::newRow("Numpad Enter") << int(Qt::Key_Enter) << Keypad << QByteArray("a\r\nb");
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << QByteArray("ab");
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << QByteArray("ab");
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << QByteArray("ab");
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << QByteArray("ab");
    }
    void TabEnterAndArrowsKeepTheFocus()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, expectedText);
        // The editor between two controls that would take the focus.
        QWidget parent;
        auto *layout = new QVBoxLayout(&parent);
        auto *before = new QLineEdit(&parent);
        auto *editor = new TScintilla(&parent);
        auto *after = new QLineEdit(&parent);
        layout->addWidget(before);
        layout->addWidget(editor);
        layout->addWidget(after);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // A widget becomes the application's focus widget only in the active window. The window is
        // therefore shown, activated and waited for before setFocus(), or the check below could
        // meet a null focus widget.
        parent.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&parent));
        editor->setFocus();
        QCOMPARE(QApplication::focusWidget(), editor);
        SetText(*editor, "ab", 1, 1);

        Click(editor, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->Text(), expectedText);
    }
};

QTEST_MAIN(TestKeyMap)
#include "test_keymap.moc"
