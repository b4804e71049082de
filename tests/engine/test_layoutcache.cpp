// SPDX-License-Identifier: GPL-3.0-or-later
// The line layout cache alone (LineLayoutCache): the layouts of long lines are kept beside the
// cache proper, so that every long line in view, not only one, keeps what it was measured as
// while other lines are laid out; as many as the view shows lines, moved with the edits that
// add or remove lines before them.
#include <QtTest>

#include <cstddef>
#include <map>
#include <memory>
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
using Scintilla::LineLayoutCache;

namespace {

constexpr int longLine = 20000;
constexpr int shortLine = 100;
constexpr int styleClock = 1;
constexpr int linesInDoc = 1000;

// What a paint does with one line: the layout retrieved, laid out where it is not (a long one
// kept up to date from then on), and given back. Returns it as it was retrieved.
struct TRetrieved {
    const LineLayout *Layout;
    bool WasLaidOut;
};

TRetrieved paint(LineLayoutCache &llc, Sci::Line line, int length, Sci::Line linesOnScreen = 40)
{
    LineLayout *ll = llc.Retrieve(line, 0, length, styleClock, linesOnScreen, linesInDoc);
    const TRetrieved got{ll, ll->validity >= LineLayout::llPositions};
    if (!got.WasLaidOut) {
        ll->numCharsInLine = ll->numCharsBeforeEOL = length;
        if (length >= longLine)
            ll->Track();
        ll->validity = LineLayout::llPositions;
    }
    llc.Dispose(ll);
    return got;
}

} // namespace

class TestLayoutCache : public QObject {
    Q_OBJECT
private slots:
    // Two long lines with short ones between them, painted again and again (the caret's level
    // of the cache holds one line): neither is laid out a second time.
    void keepsEveryLongLineInView()
    {
        LineLayoutCache llc;
        llc.SetLevel(LineLayoutCache::llcCaret);
        const TRetrieved first = paint(llc, 10, longLine);
        const TRetrieved second = paint(llc, 12, longLine + 5);
        QVERIFY(!first.WasLaidOut && !second.WasLaidOut);
        for (int round = 0; round < 3; round++) {
            paint(llc, 9, shortLine);
            const TRetrieved a = paint(llc, 10, longLine);
            paint(llc, 11, shortLine);
            const TRetrieved b = paint(llc, 12, longLine + 5);
            paint(llc, 13, shortLine);
            QVERIFY(a.WasLaidOut && a.Layout == first.Layout);
            QVERIFY(b.WasLaidOut && b.Layout == second.Layout);
        }
    }

    // No more long lines are kept than the view shows lines: those used longest ago go.
    void keepsAsManyAsTheViewShows()
    {
        LineLayoutCache llc;
        llc.SetLevel(LineLayoutCache::llcCaret);
        constexpr Sci::Line onScreen = 3;
        for (Sci::Line line = 0; line < 6; line++)
            paint(llc, line, longLine, onScreen);
        paint(llc, 100, shortLine, onScreen);
        for (Sci::Line line = 5; line >= 3; line--)
            QVERIFY(paint(llc, line, longLine, onScreen).WasLaidOut);
        QVERIFY(!paint(llc, 0, longLine, onScreen).WasLaidOut);
    }

    // A line added or removed before a kept long line moves it along; an edit that touches the
    // line itself with a line end makes it one to lay out again.
    void keptLinesMoveWithLinesAddedBefore()
    {
        LineLayoutCache llc;
        llc.SetLevel(LineLayoutCache::llcCaret);
        const TRetrieved first = paint(llc, 10, longLine);
        paint(llc, 12, longLine);
        paint(llc, 2, shortLine);
        llc.NoteTextChange(5, 500, 510, 1, true, 1);
        const TRetrieved moved = paint(llc, 11, longLine);
        QVERIFY(moved.WasLaidOut && moved.Layout == first.Layout);
        llc.NoteTextChange(13, 1300, 1310, 1, true, 1);
        paint(llc, 2, shortLine);
        QVERIFY(!paint(llc, 13, longLine).WasLaidOut);
    }
};

QTEST_GUILESS_MAIN(TestLayoutCache)
#include "test_layoutcache.moc"
