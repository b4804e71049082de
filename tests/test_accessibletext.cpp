// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's accessible text interface against a model of its answers computed from the
// document's text: random calls with offsets before, inside and past the text, on documents of
// one- to four-byte characters and both kinds of line end.
//   QUARN_A11Y_CALLS=1000000 QUARN_A11Y_SEED=7 ./build/tests/test_accessibletext   (a longer run)
#include "editor/TScintilla.h"

#include <QAccessible>
#include <QRandomGenerator>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <optional>
#include <string>
#include <vector>

using S = QsciScintillaBase;

namespace {

// Pieces of text the documents and insertions are made of: word characters of one to four
// bytes, spaces, punctuation (the euro sign and the emoji are punctuation to the engine), and
// line ends of one and two characters.
const std::vector<std::u32string> Pieces = {
    U"a", U"Zq", U"0", U"_", U"\u00E9", U"\u00DF", U"\u4E2D", U"\u20AC", U"\U0001F600",
    U" ", U"\t", U"<", U".", U"$x",     U"(",      U"\n",     U"\r\n",   U"\r"};

// The random run draws from these six by index, so its bound has to change with the list. The
// model has no answer for sentences, and NoBoundary stands for the whole text.
const std::vector<QAccessible::TextBoundaryType> Boundaries = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

// Goes through the platform's own switch, so the observers of QAccessible hear of the change as
// they would in use.
void SetAccessibilityActive(bool on)
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
}

// The result counts UTF-16 units: the emoji is one element of text but two of the QString. Offsets
// are therefore computed on the u32string.
QString ToQString(const std::u32string &text)
{
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// The text with everything but printable ASCII written as \u{code}, for failure messages.
QString Escaped(const std::u32string &text)
{
    QString shown;
    for (char32_t c : text)
        shown += c >= 0x20 && c < 0x7F ? QString(QChar(c))
                                       : QStringLiteral("\\u{%1}").arg(uint(c), 0, 16);
    return shown;
}

// An answer of textAt/Before/AfterOffset: the text and its two offsets.
struct TItem {
    QString Text;
    // Empty text with -1 and -1 means "no answer". An empty line does have an answer, with real
    // offsets that are equal.
    int Start = -1;
    int End = -1;
    bool operator==(const TItem &o) const
    {
        return Text == o.Text && Start == o.Start && End == o.End;
    }
};

// QCOMPARE finds this overload by the argument's type and prints both items with it when they
// differ.
char *toString(const TItem &item)
{
    return QTest::toString(QStringLiteral("(\"%1\", %2, %3)")
                               .arg(item.Text.toHtmlEscaped())
                               .arg(item.Start)
                               .arg(item.End));
}

// What the interface should answer, from the text alone. Offsets count code points; a word
// is a run of letters, digits, marks and '_'; lines end at CR LF, CR or LF.
class TModel {
public:
    // One element per code point, so an index into it is an offset of the interface.
    std::u32string Text;
    // Equal caret and anchor mean that nothing is selected. Either may be the larger one.
    int Caret = 0;
    int Anchor = 0;

    int Count() const { return static_cast<int>(Text.size()); }
    int Clamp(int offset) const { return qBound(0, offset, Count()); }

    // Takes the offsets in either order and cuts them to the text: with 5 characters, Range(7, 3)
    // gives characters 3 and 4.
    QString Range(int start, int end) const
    {
        const int a = Clamp(qMin(start, end));
        const int b = Clamp(qMax(start, end));
        return ToQString(Text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
    }

    // which: -1 before, 0 at, 1 after.
    TItem Item(int offset, QAccessible::TextBoundaryType type, int which) const
    {
        const int n = Count();
        // Two negative offsets have a meaning here: -1 is the end of the text and -2 the caret.
        // Other negative ones get no answer.
        if (offset == -1)
            offset = n;
        else if (offset == -2)
            offset = Caret;
        // The offset just behind the last character is accepted, but an empty text has no answer
        // for any boundary.
        if (n == 0 || offset < 0 || offset > n)
            return {};
        std::optional<std::pair<int, int>> found;
        switch (type) {
        case QAccessible::CharBoundary:
            // With 5 characters, offset 5 has no character at it, yet the one before it is
            // character 4.
            if (offset + which >= 0 && offset + which < n)
                found = {{offset + which, offset + which + 1}};
            break;
        case QAccessible::WordBoundary: {
            // Before and after are counted from the word that belongs to the offset, not from the
            // offset itself. In "ab  cd" offset 3 belongs to "ab" (0 to 2), so there is no word
            // before it and the one after is "cd" (4 to 6).
            const auto around = WordAround(offset);
            if (which < 0)
                found = around ? WordBefore(around->first) : std::nullopt;
            else if (which > 0)
                found = WordAfter(around ? around->second : offset);
            else
                found = around;
            break;
        }
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            const std::vector<int> starts = LineStarts();
            int line = 0;
            // Finds the last line that starts at or before the offset; an offset at the very end
            // falls into the last line.
            while (line + 1 < static_cast<int>(starts.size()) && starts[line + 1] <= offset)
                ++line;
            line += which;
            // A line reaches to the start of the next one and so includes its line end. In "a\n"
            // offset 2 is in the empty last line, answered as 2 to 2.
            if (line >= 0 && line < static_cast<int>(starts.size()))
                found = {{starts[line],
                          line + 1 < static_cast<int>(starts.size()) ? starts[line + 1] : n}};
            break;
        }
        case QAccessible::NoBoundary:
            if (which == 0)
                found = {{0, n}};
            break;
        default:
            break;
        }
        if (!found)
            return {};
        return {Range(found->first, found->second), found->first, found->second};
    }

    // The UTF-8 byte position of an offset.
    int Position(int offset) const { return static_cast<int>(Range(0, offset).toUtf8().size()); }

private:
    // Reads Text at offset without a check, so callers pass 0 to Count() - 1. Beyond ASCII the
    // Unicode category decides, which makes the Chinese character a word character and the euro
    // sign not.
    bool IsWord(int offset) const
    {
        const char32_t c = Text[static_cast<size_t>(offset)];
        if (c < 0x80)
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   c == '_';
        return QChar::isLetterOrNumber(c) || QChar::isMark(c);
    }
    // Grows in both directions from the offset, so an offset right behind a word still belongs to
    // it: in "ab c" offset 2 gives 0 to 2. With no word character on either side, the nearest word
    // before is taken.
    std::optional<std::pair<int, int>> WordAround(int offset) const
    {
        int start = offset, end = offset;
        while (start > 0 && IsWord(start - 1))
            --start;
        while (end < Count() && IsWord(end))
            ++end;
        return start < end ? std::optional(std::pair(start, end)) : WordBefore(offset);
    }
    // Steps back over characters that are not in words, then to the start of the word found.
    // Nothing is left when it reaches the start of the text first.
    std::optional<std::pair<int, int>> WordBefore(int offset) const
    {
        while (offset > 0 && !IsWord(offset - 1))
            --offset;
        if (offset == 0)
            return std::nullopt;
        int start = offset;
        while (start > 0 && IsWord(start - 1))
            --start;
        return std::pair(start, offset);
    }
    // The search begins at the offset itself; Item() passes the end of the current word, so that
    // word is not found again.
    std::optional<std::pair<int, int>> WordAfter(int offset) const
    {
        while (offset < Count() && !IsWord(offset))
            ++offset;
        if (offset == Count())
            return std::nullopt;
        int end = offset;
        while (end < Count() && IsWord(end))
            ++end;
        return std::pair(offset, end);
    }
    // The list starts with 0, so it is not empty even for an empty text, and a text that ends with
    // a line end gets an empty last line.
    std::vector<int> LineStarts() const
    {
        std::vector<int> starts{0};
        for (int i = 0; i < Count(); ++i) {
            // Steps onto the LF of a pair, so the pair ends one line: "a\r\nb" has starts 0 and 3.
            // A CR without LF ends a line by itself.
            if (Text[static_cast<size_t>(i)] == U'\r' && i + 1 < Count() &&
                Text[static_cast<size_t>(i) + 1] == U'\n')
                ++i;
            if (Text[static_cast<size_t>(i)] == U'\r' || Text[static_cast<size_t>(i)] == U'\n')
                starts.push_back(i + 1);
        }
        return starts;
    }
};

// Falls back when the variable is not set or does not hold a number.
int EnvNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

// Both tests keep a TModel beside a real editor, apply the same change to each and compare the
// answers.
class TestAccessibleText : public QObject {
    Q_OBJECT

private slots:
    // Runs after failures too, so the next test starts with accessibility off.
    void cleanup() { SetAccessibilityActive(false); }

    // Edits that split a CR LF pair, join a CR to an LF, or delete between them change which
    // line holds which characters: the engine's character index follows (it counted the pair
    // in the wrong line, and offsets after it were off).
    void LineEndEditsKeepTheCharacterIndex_data()
    {
        // "at" and "removed" count characters; the texts below have no surrogate pairs, so they
        // index a QString directly.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        // The "a" separates the pair, and one line end becomes two.
        QTest::newRow("into CR LF")
            << QStringLiteral("\r\nb\u00E9") << 1 << 0 << QStringLiteral("a");
        // The new LF joins the CR before it, so the number of lines stays the same while the
        // second line's start moves from 1 to 2.
        QTest::newRow("LF after CR")
            << QStringLiteral("\rb\u00E9") << 1 << 0 << QStringLiteral("\n");
        // Removing the "x" at offset 2 brings the CR and the LF together, and two line ends become
        // one.
        QTest::newRow("CR meets LF")
            << QStringLiteral("\u00E9\rx\ny\nz") << 2 << 1 << QStringLiteral("");
    }
    void LineEndEditsKeepTheCharacterIndex()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        // Switched on before the editor is made, so that it works with the character index from
        // the start.
        SetAccessibilityActive(true);
        TScintilla editor;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor);
        QVERIFY(accessible);
        editor.InsertText(0, before.toUtf8());
        QAccessibleTextInterface *text = accessible->textInterface();
        QCOMPARE(text->characterCount(), int(before.size())); // the index now exists
        // The index is already there when this edit comes, so it has to be updated in place, which
        // is what the test is about.
        accessible->editableTextInterface()->replaceText(at, at + removed, inserted);

        TModel model;
        const QList<uint> codes = (before.left(at) + inserted + before.mid(at + removed)).toUcs4();
        model.Text.assign(codes.begin(), codes.end());
        QCOMPARE(QString::fromUtf8(editor.Text()), ToQString(model.Text));
        QCOMPARE(text->characterCount(), model.Count());
        // Includes the offset behind the last character, which still lies in a line but has no
        // character of its own.
        for (int offset = 0; offset <= model.Count(); ++offset) {
            TItem line;
            line.Text =
                text->textAtOffset(offset, QAccessible::LineBoundary, &line.Start, &line.End);
            QCOMPARE(line, model.Item(offset, QAccessible::LineBoundary, 0));
            QCOMPARE(text->text(offset, offset + 1), model.Range(offset, offset + 1));
        }
    }

    // Random calls with any offsets never crash the editor, never act at a wrong place, and
    // answer what the model computes from the text. Half the documents are read with the
    // engine's character index (assistive technology listening), half without.
    void RandomCallsAnswerAsTheTextSays()
    {
        const int calls = EnvNumber("QUARN_A11Y_CALLS", 60000);
        // The seed fixes every draw below, so the same seed and number of calls repeat the same
        // run.
        QRandomGenerator random(static_cast<quint32>(EnvNumber("QUARN_A11Y_SEED", 22)));
        // Gives 0 to bound - 1.
        const auto below = [&random](int bound) { return static_cast<int>(random.bounded(bound)); };

        TScintilla editor;
        editor.resize(640, 400);
        editor.show();
        // The editor has to be on screen, since characterRect() is compared with places in its
        // view.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor);
        QVERIFY(accessible);
        QAccessibleTextInterface *text = accessible->textInterface();
        QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
        QVERIFY(text && editable);

        TModel model;
        // Joins 0 to most pieces. Some pieces have two characters, so the text can be longer than
        // most.
        const auto somePieces = [&](int most) {
            std::u32string made;
            for (int i = below(most + 1); i > 0; --i)
                made += Pieces[static_cast<size_t>(below(static_cast<int>(Pieces.size())))];
            return made;
        };
        // The caret and the anchor the engine holds, as offsets of the model's text.
        const auto offsetOf = [&model](sptr_t position) {
            // Adds up the UTF-8 sizes of the characters until the position is reached: in "é€x"
            // position 5 is behind 2 + 3 bytes, so the offset is 2.
            int offset = 0;
            for (sptr_t at = 0; offset < model.Count() && at < position; ++offset)
                at +=
                    QString::fromUcs4(&model.Text[static_cast<size_t>(offset)], 1).toUtf8().size();
            return offset;
        };
        // After an edit the caret and anchor are taken from the engine, not predicted; only the
        // edit's text is checked against the model.
        const auto syncCaret = [&] {
            model.Caret = offsetOf(editor.Send(S::SCI_GETCURRENTPOS));
            model.Anchor = offsetOf(editor.Send(S::SCI_GETANCHOR));
        };
        // Called after each change of the text, so a wrong edit is reported with its cause and not
        // by some later answer.
        const auto checkText = [&](const char *after) {
            const QString shown = QString::fromUtf8(editor.Text());
            if (shown != ToQString(model.Text))
                QFAIL(qPrintable(QStringLiteral("after %1 the document holds \"%2\", not \"%3\"")
                                     .arg(QLatin1String(after), shown, Escaped(model.Text))));
            QCOMPARE(text->characterCount(), model.Count());
        };

        for (int call = 0; call < calls; ++call) {
            if (call % 400 == 0) {
                // A new document comes every 400 calls and turns accessibility on and off in
                // alternation: on at 0 and 800, off at 400 and 1200.
                SetAccessibilityActive(call % 800 == 0);
                // Every tenth document starts empty, for the answers on a text without characters.
                model.Text = call % 4000 == 0 ? std::u32string() : somePieces(60);
                editor.Send(S::SCI_CLEARALL);
                editor.InsertText(0, ToQString(model.Text).toUtf8());
                // Puts the caret and the anchor at the start, to agree with the two zeros set in
                // the model.
                editor.Send(S::SCI_GOTOPOS, 0);
                model.Caret = model.Anchor = 0;
                checkText("a new document");
            }
            const int n = model.Count();
            // Draws from -5 to n + 5, so offsets outside the text and the special -1 and -2 come
            // up, even when the text is empty.
            const auto anyOffset = [&] { return below(n + 11) - 5; };
            const int a = anyOffset();
            const int b = anyOffset();
            // Twelve equally likely numbers: the boundary queries have three of them, deleting and
            // replacing two, and 11 goes to the default branch.
            const int op = below(12);
            // Printed before the call is made, so that after a crash the last line shows the call
            // that caused it.
            if (qEnvironmentVariableIsSet("QUARN_A11Y_TRACE"))
                qWarning("call %d: op %d (%d, %d) on \"%s\"", call, op, a, b,
                         qPrintable(Escaped(model.Text)));
            switch (op) {
            case 0:
                QCOMPARE(text->text(a, b), model.Range(a, b));
                break;
            case 1:
            case 2:
            case 3: {
                const auto type = Boundaries[static_cast<size_t>(below(6))];
                const int which = below(3) - 1;
                TItem got;
                got.Text = which < 0   ? text->textBeforeOffset(a, type, &got.Start, &got.End)
                           : which > 0 ? text->textAfterOffset(a, type, &got.Start, &got.End)
                                       : text->textAtOffset(a, type, &got.Start, &got.End);
                const TItem expected = model.Item(a, type, which);
                // Written before the comparison, which leaves the test when it fails and does not
                // show the offset or the boundary itself.
                if (!(got == expected))
                    qWarning("offset %d, boundary %d, which %d in \"%s\"", a, int(type), which,
                             qPrintable(Escaped(model.Text)));
                QCOMPARE(got, expected);
                break;
            }
            case 4: {
                const QRect rect = text->characterRect(a);
                // The offset n is valid for a caret but has no character, so it gets a null
                // rectangle like the offsets outside.
                if (a < 0 || a >= n) {
                    QVERIFY(rect.isNull());
                } else {
                    const int position = model.Position(a);
                    const QPoint at(
                        static_cast<int>(editor.Send(S::SCI_POINTXFROMPOSITION, 0, position)),
                        static_cast<int>(editor.Send(S::SCI_POINTYFROMPOSITION, 0, position)));
                    // The engine gives points relative to the viewport, the interface gives screen
                    // coordinates.
                    QCOMPARE(rect.topLeft(), editor.viewport()->mapToGlobal(at));
                    QVERIFY(rect.height() > 0);
                }
                break;
            }
            case 5:
                // With at most one selection in the model, both calls must have the same effect.
                if (below(2))
                    text->setSelection(0, a, b);
                else
                    text->addSelection(a, b);
                // A start outside the text makes the call do nothing, while the end is cut to the
                // text. With 10 characters, (3, 14) selects 3 to 10 and (-1, 4) changes nothing;
                // -1 and -2 are not special here.
                if (a >= 0 && a <= n) {
                    model.Anchor = a;
                    model.Caret = model.Clamp(b);
                }
                break;
            case 6:
                text->setCursorPosition(a);
                if (a >= 0 && a <= n)
                    model.Caret = model.Anchor = a;
                break;
            case 7:
                // Removes the selection, not the selected text: the caret stays and the anchor
                // comes to it.
                text->removeSelection(0);
                model.Anchor = model.Caret;
                break;
            case 8: {
                const std::u32string inserted = somePieces(3);
                editable->insertText(a, ToQString(inserted));
                // Offsets outside the text insert at the nearer end; they are not ignored as in
                // the selection calls.
                model.Text.insert(static_cast<size_t>(model.Clamp(a)), inserted);
                checkText("insertText");
                syncCaret();
                break;
            }
            case 9:
            case 10: {
                const int start = model.Clamp(qMin(a, b));
                const int end = model.Clamp(qMax(a, b));
                // Both branches remove the same stretch, so the model does it once before them.
                // The offsets may come in either order.
                model.Text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
                if (below(2)) {
                    editable->deleteText(a, b);
                    checkText("deleteText");
                } else {
                    const std::u32string inserted = somePieces(3);
                    editable->replaceText(a, b, ToQString(inserted));
                    // The new text goes where the removed stretch began, so with a equal to b this
                    // is a plain insertion.
                    model.Text.insert(static_cast<size_t>(start), inserted);
                    checkText("replaceText");
                }
                syncCaret();
                break;
            }
            default: {
                int start = 0, end = 0;
                text->selection(0, &start, &end);
                const bool selected = model.Anchor != model.Caret;
                QCOMPARE(text->selectionCount(), selected ? 1 : 0);
                // Without a selection both offsets are 0, not the caret's place. With one, the
                // smaller offset comes first whichever side the caret is on.
                QCOMPARE(start, selected ? qMin(model.Anchor, model.Caret) : 0);
                QCOMPARE(end, selected ? qMax(model.Anchor, model.Caret) : 0);
                QCOMPARE(text->cursorPosition(), model.Caret);
                break;
            }
            }
            // A failure inside one of the checks above leaves only that check.
            if (QTest::currentTestFailed()) {
                // The call number, together with the seed, tells how far a repeated run must go to
                // get here.
                qWarning("at call %d, the model's text \"%s\"", call,
                         qPrintable(Escaped(model.Text)));
                return;
            }
        }
    }
};

QTEST_MAIN(TestAccessibleText)
#include "test_accessibletext.moc"
