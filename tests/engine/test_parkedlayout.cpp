// SPDX-License-Identifier: GPL-3.0-or-later
// A long line's kept layout with its far side parked (LineLayout::Park, Unpark and the edits
// that move the part in place), alone: the layout is made here as laying out a line makes it,
// each character one unit wide and a tab to its next stop, and after parking, edits before and
// inside the parked part, growing and bringing it back, it must equal a layout of the new text
// made afresh.
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The engine's headers, in the order they need one another.
// clang-format off
#include "Platform.h"
#include "ILoader.h"
#include "ILexer.h"
#include "Scintilla.h"
#include "Position.h"
#include "UniqueString.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "RunStyles.h"
#include "ContractionState.h"
#include "CellBuffer.h"
#include "KeyMap.h"
#include "Indicator.h"
#include "LineMarker.h"
#include "Style.h"
#include "ViewStyle.h"
#include "CharClassify.h"
#include "Decoration.h"
#include "CaseFolder.h"
#include "Document.h"
#include "UniConversion.h"
#include "Selection.h"
#include "PositionCache.h"
// clang-format on

using Scintilla::LineLayout;
using Scintilla::Range;
using Scintilla::XYPOSITION;

namespace {

constexpr XYPOSITION tabWidth = 8;
constexpr int tabMinimum = 2;
// Segments of plain text are this long; a tab is a segment of its own.
constexpr int segmentLength = 10;

XYPOSITION advance(char ch, XYPOSITION x)
{
    return ch == '\t' ? LineLayout::PlainTabstop(x, tabWidth, tabMinimum) : x + 1;
}

// What the text's character ends are, laid out afresh.
std::vector<XYPOSITION> freshPositions(const std::string &text)
{
    std::vector<XYPOSITION> p(text.size() + 1, 0);
    for (size_t i = 0; i < text.size(); i++)
        p[i + 1] = advance(text[i], p[i]);
    return p;
}

// Widths from the segment's start and positions of the segments from first up to end, as
// laying the line out (and bringing it up to date after an edit) measures and adds them.
void measure(LineLayout &ll, size_t first, int end)
{
    char *chars = ll.chars.get();
    XYPOSITION *p = ll.positions.get();
    XYPOSITION *w = ll.widths.get();
    for (size_t i = first; i < ll.segmentStarts.size(); i++) {
        const int start = ll.segmentStarts[i];
        const int segmentEnd = i + 1 < ll.segmentStarts.size() ? ll.segmentStarts[i + 1] : end;
        XYPOSITION x = p[start];
        for (int k = start; k < segmentEnd; k++) {
            x = advance(chars[k], x);
            w[k + 1] = x - p[start];
            p[k + 1] = x;
        }
    }
}

// A tracked layout of text, all in place.
std::unique_ptr<LineLayout> layOut(const std::string &text, bool tabsPlain = true)
{
    const int n = static_cast<int>(text.size());
    auto ll = std::make_unique<LineLayout>(n + 1);
    ll->Track();
    ll->tabsPlain = tabsPlain;
    ll->tabWidth = tabWidth;
    ll->tabMinimum = tabMinimum;
    ll->numCharsInLine = ll->numCharsBeforeEOL = n;
    std::memcpy(ll->chars.get(), text.data(), text.size());
    ll->chars.get()[n] = 0;
    std::memset(ll->styles.get(), 0, text.size() + 1);
    for (int i = 0; i < n;) {
        const bool tab = text[i] == '\t';
        ll->segmentStarts.push_back(i);
        ll->segmentKinds.push_back(static_cast<unsigned char>(
            LineLayout::segmentRunStart | LineLayout::segmentVisible |
            (tab ? LineLayout::segmentRepresentation | LineLayout::segmentTab : 0)));
        int end = i + 1;
        if (!tab) {
            while (end < n && end - i < segmentLength && text[end] != '\t')
                end++;
        }
        i = end;
    }
    ll->positions.get()[0] = 0;
    measure(*ll, 0, n);
    ll->validity = LineLayout::llPositions;
    return ll;
}

int inPlaceEnd(const LineLayout &ll)
{
    return ll.parked ? ll.readyEnd : ll.numCharsInLine;
}

// After an edit: the new characters into place and the part in place measured again, as the
// view does (it measures only what changed; measuring all of it gives the same).
void edited(LineLayout &ll, int at, const std::string &inserted)
{
    QVERIFY(at + static_cast<int>(inserted.size()) <= inPlaceEnd(ll));
    std::memcpy(ll.chars.get() + at, inserted.data(), inserted.size());
    std::memset(ll.styles.get() + at, 0, inserted.size());
    measure(ll, 0, inPlaceEnd(ll));
    ll.dirtyStart = ll.dirtyEnd = -1;
    ll.textMoved = false;
}

// Brings everything back in and compares the layout with one of text made afresh.
void compareWhole(LineLayout &ll, const std::string &text)
{
    ll.Unpark(ll.numCharsInLine);
    QVERIFY(!ll.parked);
    QCOMPARE(ll.numCharsInLine, static_cast<int>(text.size()));
    QVERIFY(std::memcmp(ll.chars.get(), text.data(), text.size()) == 0);
    const std::vector<XYPOSITION> fresh = freshPositions(text);
    const XYPOSITION *p = ll.positions.get();
    for (size_t i = 0; i <= text.size(); i++) {
        if (p[i] != fresh[i])
            QFAIL(qPrintable(
                QString("position %1 is %2, laid out afresh %3").arg(i).arg(p[i]).arg(fresh[i])));
    }
    for (size_t i = 1; i < ll.segmentStarts.size(); i++)
        QVERIFY(ll.segmentStarts[i - 1] < ll.segmentStarts[i]);
}

// Letters, with a tab every tabEvery characters from tabsFrom on.
std::string letters(size_t n, size_t tabEvery = 0, size_t tabsFrom = 0)
{
    std::string text(n, ' ');
    for (size_t i = 0; i < n; i++) {
        const bool tab = tabEvery && i >= tabsFrom && i % tabEvery == tabEvery - 1;
        text[i] = tab ? '\t' : static_cast<char>('a' + i % 26);
    }
    return text;
}

constexpr size_t longLine = 400000;

} // namespace

class TestParkedLayout : public QObject {
    Q_OBJECT
private slots:
    // Parking moves the far side to the end of the arrays, at a segment start, and leaves the
    // part in place as it was; bringing it back gives the whole layout again.
    void parksAndBringsBack()
    {
        const std::string text = letters(longLine);
        auto ll = layOut(text);
        ll->Park(1005);
        QVERIFY(ll->parked);
        QCOMPARE(ll->readyEnd, 1010);
        QCOMPARE(ll->segmentStarts.size(), size_t(101));
        QCOMPARE(ll->chars.get()[ll->readyEnd + ll->ParkedShift()], text[1010]);
        QCOMPARE(ll->chars.get()[ll->numCharsInLine + ll->ParkedShift() - 1], text.back());
        compareWhole(*ll, text);
    }

    // An edit far before the line's end parks what lies past it, and the parked part does not
    // move: insertions and deletions before it, each followed by the view's measuring, give the
    // layout of the new text once it is brought back.
    void editsBeforeTheParkedPart()
    {
        std::string text = letters(longLine);
        auto ll = layOut(text);
        ll->NoteInsertion(100, 3);
        QVERIFY(ll->parked);
        QVERIFY(ll->readyEnd > 100 && ll->readyEnd < 100000);
        const int parkedAt = ll->readyEnd + ll->ParkedShift();
        text.insert(100, "XYZ");
        edited(*ll, 100, "XYZ");
        ll->NoteDeletion(50, 20);
        text.erase(50, 20);
        edited(*ll, 50, "");
        QVERIFY(ll->parked);
        QCOMPARE(ll->readyEnd + ll->ParkedShift(), parkedAt);
        compareWhole(*ll, text);
    }

    // An edit inside the parked part brings in what it needs first, and parks again past it.
    void editsInsideTheParkedPart()
    {
        std::string text = letters(longLine);
        auto ll = layOut(text);
        ll->Park(1000);
        const int at = 200000;
        ll->NoteInsertion(at, 2);
        QVERIFY(ll->parked);
        QVERIFY(ll->readyEnd > at + 2);
        text.insert(at, "QQ");
        edited(*ll, at, "QQ");
        ll->NoteDeletion(at + 10, 5);
        text.erase(at + 10, 5);
        edited(*ll, at + 10, "");
        compareWhole(*ll, text);
    }

    // An insertion beyond the arrays' room grows them, the parked part staying at their far end.
    void growsWithThePartParked()
    {
        std::string text = letters(longLine);
        auto ll = layOut(text);
        const int room = ll->maxLineLength;
        const std::string inserted = letters(longLine / 4);
        ll->NoteInsertion(10, static_cast<int>(inserted.size()));
        QVERIFY(ll->maxLineLength > room);
        QVERIFY(ll->parked);
        text.insert(10, inserted);
        edited(*ll, 10, inserted);
        compareWhole(*ll, text);
    }

    // Reading the layout changes nothing: BringIn brings in what a read at an index needs and
    // BringInTo what finding an x reads, a chunk at a time, and reads and finds after them see
    // the layout as laid out afresh.
    void bringsInOnlyWhatIsAskedFor()
    {
        const std::string text = letters(longLine);
        auto ll = layOut(text);
        ll->Park(1000);
        QVERIFY(ll->parked);
        const int parkedAt = ll->readyEnd;
        QCOMPARE(ll->positions[parkedAt], XYPOSITION(parkedAt));
        QCOMPARE(ll->FindBefore(XYPOSITION(100.5), Range(0, longLine)), 100);
        QCOMPARE(ll->readyEnd, parkedAt);

        ll->BringIn(300000);
        QVERIFY(ll->parked);
        QVERIFY(ll->readyEnd > 300004);
        QCOMPARE(ll->positions[300000], XYPOSITION(300000));
        QCOMPARE(ll->chars[300003], text[300003]);
        const int broughtIn = ll->readyEnd;
        QCOMPARE(ll->FindPositionFromX(XYPOSITION(broughtIn - 0.5), Range(0, longLine), true),
                 broughtIn - 1);
        QCOMPARE(ll->readyEnd, broughtIn);

        ll->BringInTo(XYPOSITION(350000.5));
        QVERIFY(ll->parked);
        QVERIFY(ll->readyEnd > 350001);
        QCOMPARE(ll->FindPositionFromX(XYPOSITION(350000.5), Range(0, longLine), false), 350001);
        QCOMPARE(ll->chars[350000], text[350000]);
        ll->BringIn(longLine - 1);
        QVERIFY(!ll->parked);
        compareWhole(*ll, text);
    }

    // A parked tab is as wide as the way to its stop from where it begins once brought back: an
    // edit before it (with no tab between them) moves it off its old stop. Where the line's
    // stops are not the plain ones, no tab is parked.
    void tabsTakeTheirStopWhenBroughtBack()
    {
        std::string text = letters(longLine, 997, 100000);
        auto ll = layOut(text);
        ll->NoteInsertion(40, 3);
        QVERIFY(ll->parked);
        text.insert(40, "abc");
        edited(*ll, 40, "abc");
        compareWhole(*ll, text);

        const std::string stops = letters(longLine, 150001);
        auto kept = layOut(stops, false);
        kept->Park(1000);
        QVERIFY(kept->parked);
        QVERIFY(kept->readyEnd > 300001);
        compareWhole(*kept, stops);
    }
};

QTEST_GUILESS_MAIN(TestParkedLayout)
#include "test_parkedlayout.moc"
