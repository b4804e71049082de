// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "documents/TFileCommands.h"
#include "editor/TSciColouring.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

using S = QsciScintillaBase;

namespace {

// What the editor told assistive technology, in order.
struct TA11yEvent {
    QAccessible::Event Type;
    int Offset;
    QString Text;
};

// Global because Qt takes the update handler as a plain function, which cannot carry a test's
// state. init() empties it before each test.
std::vector<TA11yEvent> GEvents;
// The object whose events are kept, set by each test to its editor. It is only compared, not
// followed.
QObject *GWatched = nullptr;

void RecordEvent(QAccessibleEvent *event)
{
    if (event->object() != GWatched)
        return;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        GEvents.push_back({event->type(), e->changePosition(), e->textInserted()});
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        GEvents.push_back({event->type(), e->changePosition(), e->textRemoved()});
        break;
    }
    case QAccessible::TextCaretMoved:
        GEvents.push_back({event->type(),
                           static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition(),
                           {}});
        break;
    default:
        break;
    }
}

// Picks the events of one type in their order; how they were interleaved with other types is lost.
std::vector<TA11yEvent> TextEvents(QAccessible::Event type)
{
    std::vector<TA11yEvent> found;
    for (const TA11yEvent &e : GEvents)
        if (e.Type == type)
            found.push_back(e);
    return found;
}

// 10,000 lines with characters of two and three bytes in each, so that byte positions and
// character offsets differ more and more towards the end.
QByteArray ManyLines()
{
    QByteArray text;
    for (int i = 0; i < 10000; ++i)
        text += "\tl\xC3\xADnea " + QByteArray::number(i) + " \xE2\x82\xAC\r\n";
    return text;
}

// Counts UTF-16 units, which equal characters for the text used here: nothing in ManyLines() needs
// a surrogate pair.
int CharacterCount(const QByteArray &utf8)
{
    return static_cast<int>(QString::fromUtf8(utf8).size());
}

// Switches accessibility on or off as the platform does when a screen reader comes or goes:
// QAccessible::isActive() follows, and QAccessible::setActive() tells the observers.
void SetAccessibilityActive(bool on)
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
}

// Null when the widget has no accessible interface or that interface offers no text.
QAccessibleTextInterface *TextInterface(QWidget *editor)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor);
    return iface ? iface->textInterface() : nullptr;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        GEvents.clear();
        QAccessible::installUpdateHandler(RecordEvent);
    }
    void cleanup()
    {
        // Runs after a failed test as well, so accessibility does not stay on for the next one.
        SetAccessibilityActive(false);
        QAccessible::installUpdateHandler(nullptr);
        GWatched = nullptr;
    }

    // With assistive technology listening, keys typed at the end of a long document are
    // reported at the right character offsets, and the text interface reads them back.
    void typedKeysAtTheEndOfALongDocument()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        QVERIFY(ShowActive(w));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lines.txt"));
        const QByteArray text = ManyLines();
        WriteFileBytes(path, text);
        w.FileCommands().OpenDocument(path);
        QCOMPARE(w.sMain->Text(), text);

        GWatched = w.sMain;
        SetAccessibilityActive(true);
        w.sMain->Send(S::SCI_DOCUMENTEND);
        QCoreApplication::processEvents();
        // Drops what the jump to the end reported, so that only the typing is counted below.
        GEvents.clear();
        TypeText(w.sMain, QStringLiteral("a\u00E9\u20AC"));

        const int end = CharacterCount(text);
        const std::vector<TA11yEvent> inserted = TextEvents(QAccessible::TextInserted);
        QCOMPARE(inserted.size(), std::size_t{3});
        const QString typed = QStringLiteral("a\u00E9\u20AC");
        for (int i = 0; i < 3; ++i) {
            // Three keys give three events at end, end + 1 and end + 2. Byte positions would be
            // 30,000 too high at the first key and drift further after the two-byte and three-byte
            // characters.
            QCOMPARE(inserted[i].Offset, end + i);
            QCOMPARE(inserted[i].Text, typed.mid(i, 1));
        }
        // The engine reports the caret's move when it next paints.
        w.sMain->viewport()->repaint();
        const std::vector<TA11yEvent> moves = TextEvents(QAccessible::TextCaretMoved);
        QVERIFY(!moves.empty());
        QCOMPARE(moves.back().Offset, end + 3);

        QAccessibleTextInterface *iface = TextInterface(w.sMain);
        QVERIFY(iface);
        QCOMPARE(iface->characterCount(), end + 3);
        QCOMPARE(iface->cursorPosition(), end + 3);
        QCOMPARE(iface->text(end, end + 3), typed);
        // An offset in the middle of the document: the start of line 5000.
        const int line5000 = CharacterCount(text.left(text.indexOf("\tl\xC3\xADnea 5000 ")));
        // Eleven characters: the tab, "línea", a space and the four digits.
        QCOMPARE(iface->text(line5000, line5000 + 11), QStringLiteral("\tl\u00EDnea 5000"));

        GEvents.clear();
        QTest::keyClick(w.sMain, Qt::Key_Backspace);
        const std::vector<TA11yEvent> removed = TextEvents(QAccessible::TextRemoved);
        QCOMPARE(removed.size(), std::size_t{1});
        // The caret stood at end + 3, and the removal is reported at the start of the removed
        // character, one before it.
        QCOMPARE(removed[0].Offset, end + 2);
        QCOMPARE(removed[0].Text, QStringLiteral("\u20AC"));
    }

    // Without assistive technology the engine reports nothing and keeps no character index;
    // switching it on again indexes the document the editor shows, a new tab's included.
    void nothingReportedWhileInactive()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        QVERIFY(ShowActive(w));
        GWatched = w.sMain;
        // Asks the engine which character index it holds for the document now shown.
        const auto index = [&w] { return w.sMain->Send(S::SCI_GETLINECHARACTERINDEX); };

        TypeText(w.sMain, QStringLiteral("\u00E9x"));
        QVERIFY(GEvents.empty());
        QCOMPARE(index(), sptr_t{S::SC_LINECHARACTERINDEX_NONE});

        SetAccessibilityActive(true);
        TypeText(w.sMain, QStringLiteral("y"));
        QCOMPARE(index(), sptr_t{S::SC_LINECHARACTERINDEX_UTF32});
        // Two characters stand before the new one. They take three bytes, so a byte position would
        // show up as 3.
        QCOMPARE(TextEvents(QAccessible::TextInserted).back().Offset, 2);

        w.aNewExecute(nullptr);
        QCOMPARE(index(), sptr_t{S::SC_LINECHARACTERINDEX_UTF32});
        TypeText(w.sMain, QStringLiteral("\u20ACz"));
        // The new tab has a text of its own: the euro sign is at 0 and "z" at 1, where a byte
        // position would be 3.
        QCOMPARE(TextEvents(QAccessible::TextInserted).back().Offset, 1);

        SetAccessibilityActive(false);
        // Switching off drops the index at once, without waiting for an edit.
        QCOMPARE(index(), sptr_t{S::SC_LINECHARACTERINDEX_NONE});
        GEvents.clear();
        TypeText(w.sMain, QStringLiteral("w"));
        QVERIFY(GEvents.empty());
    }

    // With assistive technology listening, every way of showing another document tells the
    // text that went, the text that came and then the caret, and the current tab is the
    // selected one.
    void DocumentSwitchesAreReported()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        QVERIFY(ShowActive(w));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.txt"));
        WriteFileBytes(path, "b\xC3\xA9\r\n\xF0\x9F\x98\x80 2");
        const QString first = QStringLiteral("first \u20AC");
        const QString second = QStringLiteral("b\u00E9\r\n\U0001F600 2");
        GWatched = w.sMain;
        SetAccessibilityActive(true);
        QVERIFY(TextInterface(w.sMain));
        TypeText(w.sMain, first);

        // One way of switching: what to run, the text expected to go and to come, and the caret
        // and tab index afterwards.
        struct TStep {
            const char *Name;
            std::function<void()> Run;
            QString Removed;
            QString Inserted;
            int Caret;
            int Tab;
        };
        // The order matters, as each step starts from the document the one before it left. The
        // typed text has 7 characters with the caret behind them, hence 7 whenever it comes back;
        // the opened file starts at 0. "New" adds a third, empty tab at index 2, and closing it
        // shows tab 1 again.
        const std::vector<TStep> steps = {
            {"Open", [&] { w.FileCommands().OpenDocument(path); }, first, second, 0, 1},
            {"Previous", [&] { w.aPreviousExecute(nullptr); }, second, first, 7, 0},
            {"Next", [&] { w.aNextExecute(nullptr); }, first, second, 0, 1},
            {"Alt+1", [&] { QTest::keyClick(w.sMain, Qt::Key_1, Qt::AltModifier); }, second, first,
             7, 0},
            {"New", [&] { w.aNewExecute(nullptr); }, first, {}, 0, 2},
            {"Close", [&] { w.aCloseExecute(nullptr); }, {}, second, 0, 1},
        };
        for (const TStep &step : steps) {
            GEvents.clear();
            step.Run();
            // The caret's move is reported with the next paint, so the paint is forced before the
            // events are read.
            w.sMain->viewport()->repaint();
            QString removed, inserted;
            // The texts are joined, so it does not matter in how many events a document goes or
            // comes.
            for (const TA11yEvent &e : TextEvents(QAccessible::TextRemoved))
                removed += e.Text;
            for (const TA11yEvent &e : TextEvents(QAccessible::TextInserted))
                inserted += e.Text;
            QVERIFY2(removed == step.Removed, step.Name);
            QVERIFY2(inserted == step.Inserted, step.Name);
            const std::vector<TA11yEvent> moves = TextEvents(QAccessible::TextCaretMoved);
            // Only the last caret event counts; moves on the way to the final place are allowed.
            QVERIFY2(!moves.empty() && moves.back().Offset == step.Caret, step.Name);

            QCOMPARE(w.sdtMain->CurrentIndex(), step.Tab);
            QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(w.sdtMain->TabBar());
            QVERIFY(tabs);
            QCOMPARE(tabs->role(), QAccessible::PageTabList);
            // Exactly the tab at step.Tab may be selected, and looking a child up by index and
            // back must give the same index.
            for (int i = 0; i < w.sdtMain->Count(); ++i) {
                QAccessibleInterface *tab = tabs->child(i);
                QVERIFY(tab);
                QCOMPARE(tab->role(), QAccessible::PageTab);
                QCOMPARE(tab->state().selected, i == step.Tab);
                QCOMPARE(tabs->indexOfChild(tab), i);
            }
        }
        QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(w.sdtMain->TabBar());
        // The accessible name holds the tab's number counted from one, then the file name: index 1
        // reads "2 b.txt".
        QCOMPARE(tabs->child(1)->text(QAccessible::Name), QStringLiteral("2 b.txt"));
    }

    // A screen reader reads colours anywhere, as text attributes, through the engine's own
    // interface, which never asks for them: with one listening, an opened file is coloured to
    // its end before the window takes another event, and a colouring under way when one starts
    // listening is completed at its next slice.
    void AListeningScreenReaderGetsEveryColourAtOnce()
    {
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += "<?php $a = 'x'; ?>\n<p>text</p>\n";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.php"));
        WriteFileBytes(path, text);
        const auto colouredToTheEnd = [&text](TScintilla &e) {
            return e.Colouring().Finished() && e.Send(S::SCI_GETENDSTYLED) == e.TextLength() &&
                   e.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(text.lastIndexOf("$a"))) == 123;
        };
        TWindowFixture listening;
        SetAccessibilityActive(true);
        listening.W().FileCommands().OpenDocument(path);
        QVERIFY(colouredToTheEnd(*listening.W().sMain));

        SetAccessibilityActive(false);
        TWindowFixture later;
        later.W().FileCommands().OpenDocument(path);
        QVERIFY(!later.W().sMain->Colouring().Finished());
        SetAccessibilityActive(true);
        QCoreApplication::processEvents();
        QVERIFY(colouredToTheEnd(*later.W().sMain));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
