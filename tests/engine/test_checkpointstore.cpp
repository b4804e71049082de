// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's store of lexer and folder states inside long lines (CheckpointStore), alone: how
// a pass records its points, finds one to begin at, how an edit makes the points after it stale
// and drops the ones it touched, and when an equal state lets a pass stop.
#include <QtTest>

#include <string>

// The engine's headers, in the order they need one another.
// clang-format off
#include "Position.h"
#include "CheckpointStore.h"
// clang-format on

using Scintilla::CheckpointStore;
using Kind = CheckpointStore::Kind;

namespace {

constexpr Sci::Position interval = CheckpointStore::interval;
constexpr Sci::Position margin = CheckpointStore::margin;

// A pass's offer at pos, in a line beginning at lineStart (one line from 0 unless told).
bool offer(CheckpointStore &store, Sci::Position pos, const std::string &state,
           Sci::Position passEnd = 0, Sci::Position lineStart = 0)
{
    return store.Offer(pos, passEnd ? passEnd : pos, lineStart, state.data(), state.size());
}

// A pass over a long line from 0, recording a state named after each point every interval.
void recordPass(CheckpointStore &store, int points)
{
    store.BeginPass(0, true);
    Sci::Position pos = store.NextCheckpoint(0);
    for (int i = 0; i < points; i++) {
        QVERIFY(!offer(store, pos, "s" + std::to_string(pos), 1 << 30));
        pos = store.NextCheckpoint(pos);
    }
    store.EndPass(1 << 30);
}

QList<Sci::Position> positions(const CheckpointStore &store)
{
    QList<Sci::Position> out;
    for (const CheckpointStore::Checkpoint &cp : store.Points())
        out.append(cp.pos);
    return out;
}

QList<bool> staleness(const CheckpointStore &store)
{
    QList<bool> out;
    for (const CheckpointStore::Checkpoint &cp : store.Points())
        out.append(cp.stale);
    return out;
}

} // namespace

class TestCheckpointStore : public QObject {
    Q_OBJECT
private slots:
    // A pass records a point every interval, in order, and a pass that records nothing (not a
    // long line) is never asked for its state.
    void recordsAPointEveryInterval()
    {
        for (Kind kind : {Kind::lexer, Kind::folder}) {
            CheckpointStore store(kind);
            recordPass(store, 4);
            QCOMPARE(positions(store),
                     (QList<Sci::Position>{interval, 2 * interval, 3 * interval, 4 * interval}));
            QCOMPARE(store.Points()[2].state, "s" + std::to_string(3 * interval));
            QCOMPARE(staleness(store), (QList<bool>{false, false, false, false}));

            store.BeginPass(0, false);
            QCOMPARE(store.NextCheckpoint(0), CheckpointStore::never);
            QVERIFY(!offer(store, 10, "x"));
            QCOMPARE(store.Points().size(), size_t(4));
        }
    }

    // A second pass over the same stretch replaces the states it passes: the points between the
    // place where it last recorded one and the place where it records the next are dropped,
    // since the new pass has coloured that stretch itself.
    void aPassReplacesWhatItPasses()
    {
        CheckpointStore store(Kind::lexer);
        recordPass(store, 4);
        store.BeginPass(interval, true);
        QVERIFY(!offer(store, 2 * interval + 100, "new"));
        QCOMPARE(positions(store),
                 (QList<Sci::Position>{interval, 2 * interval + 100, 3 * interval, 4 * interval}));
        QCOMPARE(store.Points()[1].state, std::string("new"));
    }

    // Latest finds the last usable point of a stretch, both ends included; stale points do not
    // count.
    void findsTheLatestPointInAStretch()
    {
        CheckpointStore store(Kind::lexer);
        recordPass(store, 4);
        const struct {
            Sci::Position first, last, found;
        } cases[] = {
            {0, 10 * interval, 4 * interval},
            {0, 3 * interval - 1, 2 * interval},
            {2 * interval, 2 * interval, 2 * interval},
            {interval + 1, 2 * interval - 1, -1},
            {0, interval - 1, -1},
        };
        for (const auto &c : cases) {
            const CheckpointStore::Checkpoint *cp = store.Latest(c.first, c.last);
            QCOMPARE(cp ? cp->pos : -1, c.found);
        }
        // An edit before them all makes every point stale: none to begin at until compared.
        store.TextChanged(0, 1, 0, 10 * interval);
        QVERIFY(!store.Latest(0, 10 * interval));
    }

    // An insertion moves the points after it and makes them stale; a lexer's points close
    // before it (within the margin) go, those further before stay as they are. A deletion drops
    // the points inside it.
    void anEditMakesThePointsAfterItStale()
    {
        CheckpointStore store(Kind::lexer);
        recordPass(store, 6);
        const Sci::Position at = 3 * interval + 10;
        store.TextChanged(at, 5, 0, 10 * interval);
        QCOMPARE(positions(store), (QList<Sci::Position>{interval, 2 * interval, 4 * interval + 5,
                                                         5 * interval + 5, 6 * interval + 5}));
        QCOMPARE(staleness(store), (QList<bool>{false, false, true, true, true}));
        QCOMPARE(store.StaleEnd(), 10 * interval + 5);

        // The points inside deleted text go, and a lexer's within the margin before it; the ones
        // after it move back.
        store.TextChanged(5 * interval, 0, interval, 10 * interval + 5);
        QCOMPARE(positions(store),
                 (QList<Sci::Position>{interval, 2 * interval, 5 * interval + 5}));
    }

    // A folder's state holds only what it saw before its point: a point at the edit stays as it
    // is. A stale point is one that moved with the text after an edit; a pass that meets it
    // with an equal state may stop there. A folder's stale points before a later edit can no
    // longer tell that, and are dropped.
    void aFoldersPointsFollowWhatTheySaw()
    {
        CheckpointStore store(Kind::folder);
        recordPass(store, 4);
        store.TextChanged(2 * interval, 3, 0, 10 * interval);
        QCOMPARE(positions(store), (QList<Sci::Position>{interval, 2 * interval, 3 * interval + 3,
                                                         4 * interval + 3}));
        QCOMPARE(staleness(store), (QList<bool>{false, false, true, true}));
        store.TextChanged(4 * interval + 4, 1, 0, 10 * interval);
        QCOMPARE(positions(store), (QList<Sci::Position>{interval, 2 * interval}));
    }

    // Past an edit, a pass that meets a stale point with the state it had before can stop
    // there: a lexer's point only a margin from the change and from where colouring had
    // reached, and then the colours up to there count as done. A different state is recorded
    // instead, and so is an equal one too close to the change.
    void anEqualStateFarFromTheEditStops()
    {
        CheckpointStore store(Kind::lexer);
        recordPass(store, 8);
        const Sci::Position endStyled = 9 * interval;
        store.TextChanged(100, 2, 0, endStyled);
        // Too close to the change: the point at interval + 2 is recorded afresh.
        store.BeginPass(0, true);
        QCOMPARE(store.NextCheckpoint(-1), interval);
        QVERIFY(!offer(store, interval + 2, "s" + std::to_string(interval)));
        QVERIFY(!store.Points()[0].stale);
        // A different state far from it: recorded, the pass goes on.
        QVERIFY(!offer(store, 2 * interval + 2, "other"));
        QCOMPARE(store.Points()[1].state, std::string("other"));
        // The same state as before: the pass stops, the points after it count again.
        QVERIFY(offer(store, 3 * interval + 2, "s" + std::to_string(3 * interval)));
        QCOMPARE(store.EndPass(3 * interval + 2), endStyled + 2);
        QCOMPARE(staleness(store), (QList<bool>(store.Points().size(), false)));
        QCOMPARE(store.StaleEnd(), Sci::Position(-1));

        // A lexer's point past where colouring had reached, less the margin, was never checked
        // against coloured text, so an equal state there proves nothing: it is dropped.
        CheckpointStore late(Kind::lexer);
        recordPass(late, 8);
        late.TextChanged(100, 2, 0, 6 * interval);
        QCOMPARE(positions(late),
                 (QList<Sci::Position>{interval + 2, 2 * interval + 2, 3 * interval + 2,
                                       4 * interval + 2, 5 * interval + 2}));
        QVERIFY(5 * interval + 2 <= late.StaleEnd() - margin);
    }

    // A pass that ends short of where the colouring had reached (a paint) leaves what lies past
    // its end as an earlier pass left it, for the text before the edit: after the next edit, its
    // points vouch for no more than it coloured, less the margin, and an equal state there is
    // recorded, not a stop.
    void aShortPassVouchesOnlyForWhatItColoured()
    {
        for (const int k : {2, 3}) {
            CheckpointStore store(Kind::lexer);
            recordPass(store, 8);
            store.TextChanged(100, 2, 0, 9 * interval);
            store.BeginPass(0, true);
            for (Sci::Position n = 1; n <= 3; n++)
                QVERIFY(!offer(store, n * interval + 2, "new" + std::to_string(n)));
            QCOMPARE(store.EndPass(4 * interval), Sci::Position(-1));
            store.TextChanged(50, 1, 0, 4 * interval);
            store.BeginPass(0, true);
            QCOMPARE(offer(store, k * interval + 3, "new" + std::to_string(k)),
                     k * interval + 3 <= 4 * interval + 1 - margin);
        }
    }

    // An equal state stops a pass only while its point's line begins where it began when the
    // point was recorded: a pass writes a line's level and state at its end, and where an edit
    // added or removed a line end before the point, what was written there belongs to another
    // line. The points from 3 intervals on lie in a line beginning 50 bytes before.
    void anEqualStateStopsOnlyInTheSameLine()
    {
        const Sci::Position line = 3 * interval - 50;
        const struct {
            const char *edit;
            Sci::Position pos, inserted, deleted;
            int point; // the point offered again, k intervals from 0, where it moved to
            Sci::Position offerPos, offerLineStart;
            bool stops;
        } cases[] = {
            {"insertion before the line", 100, 2, 0, 3, 3 * interval + 2, line + 2, true},
            {"a line end inserted between", 100, 2, 0, 3, 3 * interval + 2, 0, false},
            {"deletion inside the line", line + 40, 0, 2, 4, 4 * interval - 2, line, true},
            {"the line end before it deleted", line - 1, 0, 2, 4, 4 * interval - 2, 0, false},
            {"insertion at the line's start", line, 1, 0, 4, 4 * interval + 1, line, false},
        };
        for (const auto &c : cases) {
            CheckpointStore store(Kind::lexer);
            store.BeginPass(0, true);
            for (Sci::Position k = 1; k <= 8; k++)
                QVERIFY(!offer(store, k * interval, "s" + std::to_string(k), 0, k >= 3 ? line : 0));
            store.EndPass(1 << 30);
            store.TextChanged(c.pos, c.inserted, c.deleted, 9 * interval);
            store.BeginPass(0, true);
            QVERIFY2(offer(store, c.offerPos, "s" + std::to_string(c.point), 0, c.offerLineStart) ==
                         c.stops,
                     c.edit);
        }
    }

    // A folder stops at an equal stale state past the change only when its pass folds no
    // further than folding had reached.
    void aFolderStopsWithinWhatWasFolded()
    {
        CheckpointStore store(Kind::folder);
        recordPass(store, 4);
        store.TextChanged(10, 1, 0, 5 * interval);
        store.BeginPass(0, true);
        const std::string before = "s" + std::to_string(2 * interval);
        QVERIFY(!offer(store, 2 * interval + 1, before, 6 * interval));
        QCOMPARE(store.Points()[0].pos, 2 * interval + 1);
        QVERIFY(!store.Points()[0].stale);
        store.TextChanged(10, 1, 0, 5 * interval + 1);
        store.BeginPass(0, true);
        QVERIFY(offer(store, 3 * interval + 2, "s" + std::to_string(3 * interval), 5 * interval));
    }

    // A folder's pass that records nothing (begun in a short line) writes the levels after its
    // start without comparing: the stale points there go, and a later pass cannot stop at one
    // and keep levels written since for another text. Those before its start stay.
    void aFolderPassRecordingNothingDropsWhatItPasses()
    {
        CheckpointStore store(Kind::folder);
        recordPass(store, 4);
        store.TextChanged(10, 1, 0, 5 * interval);
        store.BeginPass(2 * interval + 5, false);
        store.EndPass(5 * interval);
        QCOMPARE(positions(store), (QList<Sci::Position>{interval + 1, 2 * interval + 1}));
        QCOMPARE(staleness(store), (QList<bool>{true, true}));
        store.BeginPass(0, true);
        QVERIFY(!offer(store, 3 * interval + 1, "s" + std::to_string(3 * interval), 5 * interval));
    }

    // Colouring asked for again from some position, not by an edit, drops every stale point and
    // the points after it (a lexer's from a margin before it). Styles that change drop the
    // stale points that lay in the changed styles, which could no longer let a pass stop.
    void restylingAndNewStylesDropPoints()
    {
        CheckpointStore lexer(Kind::lexer);
        recordPass(lexer, 6);
        lexer.RestyleFrom(4 * interval + 10);
        QCOMPARE(positions(lexer), (QList<Sci::Position>{interval, 2 * interval, 3 * interval}));

        CheckpointStore folder(Kind::folder);
        recordPass(folder, 6);
        folder.RestyleFrom(4 * interval + 10);
        QCOMPARE(positions(folder),
                 (QList<Sci::Position>{interval, 2 * interval, 3 * interval, 4 * interval}));

        CheckpointStore stale(Kind::lexer);
        recordPass(stale, 6);
        stale.TextChanged(10, 1, 0, 8 * interval);
        stale.StylesChanged(3 * interval, 4 * interval + 1);
        QCOMPARE(positions(stale), (QList<Sci::Position>{5 * interval + 1, 6 * interval + 1}));

        // A folder's points after new styles saw other colours: they go, stale or not, unless
        // stale and after the change.
        CheckpointStore seen(Kind::folder);
        recordPass(seen, 4);
        seen.StylesChanged(interval + 5, 2 * interval + 5);
        QCOMPARE(positions(seen), (QList<Sci::Position>{interval}));
    }
};

QTEST_GUILESS_MAIN(TestCheckpointStore)
#include "test_checkpointstore.moc"
