// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's text buffer (CellBuffer) beside the unpatched engine's. The line starts it finds
// as text goes in (our patch searches for line ends instead of testing each byte): random texts
// of every kind of line end, inserted in random pieces at random places, so that pieces split
// cr lf pairs and the Unicode line ends and join them again. Its styles (our patches set them
// in blocks, and store none while all are 0): random changes of text and styles.
#include "tests/oracle/BufferChanges.h"

#include <QtTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// The engine's headers, in the order they need one another.
// clang-format off
#include "Platform.h"
#include "Scintilla.h"
#include "Position.h"
#include "SplitVector.h"
#include "Partitioning.h"
#include "CellBuffer.h"
// clang-format on

namespace {

// Every line end, their parts alone, characters whose last bytes are those of a Unicode line
// end ("é" ends in 0xA9, as PS does), bytes that are no valid UTF-8, and a long run that ends
// no line, so that the search strides over text as it does in a real file.
const char *const Pieces[] = {"\r",
                              "\n",
                              "\r\n",
                              "\xc2\x85",
                              "\xe2\x80\xa8",
                              "\xe2\x80\xa9",
                              "\xc2",
                              "\xe2\x80",
                              "\x85",
                              "\xa8",
                              "\xc3\xa9",
                              "\xe2\x82\xac",
                              "a",
                              "bc",
                              "\r\r\n\n",
                              "the quick brown fox jumps over the lazy dog"};

std::vector<TInsertion> RandomInsertions(std::mt19937 &random)
{
    std::string text;
    const int pieces = 1 + static_cast<int>(random() % 400);
    for (int i = 0; i < pieces; ++i)
        text += Pieces[random() % (sizeof Pieces / sizeof *Pieces)];
    // The text in pieces of random sizes: half of them appended, as a file is loaded, the
    // others anywhere in what went in before.
    std::vector<TInsertion> insertions;
    long long length = 0;
    for (size_t from = 0; from < text.size();) {
        const size_t size = std::min<size_t>(text.size() - from, 1 + random() % 80);
        const long long at =
            random() % 2 ? length : static_cast<long long>(random() % (length + 1));
        insertions.push_back({at, text.substr(from, size)});
        length += static_cast<long long>(size);
        from += size;
    }
    return insertions;
}

struct TLineStarts {
    std::vector<long long> Starts;
    // The UTF-16 and UTF-32 start of each line, kept up to date from the first insertion on,
    // and counted afresh at the end.
    std::vector<long long> Kept, Counted;
};

std::vector<long long> IndexStarts(const Scintilla::CellBuffer &buffer)
{
    std::vector<long long> starts;
    for (Sci::Line line = 0; line <= buffer.Lines(); ++line) {
        starts.push_back(buffer.IndexLineStart(line, SC_LINECHARACTERINDEX_UTF16));
        starts.push_back(buffer.IndexLineStart(line, SC_LINECHARACTERINDEX_UTF32));
    }
    return starts;
}

// The patched buffer after the insertions. The character index is compared with its own fresh
// count, not with the unpatched engine, whose index went stale in places (a patch before this
// one mends that).
TLineStarts PatchedLineStarts(const std::vector<TInsertion> &insertions, bool utf8,
                              bool unicodeLineEnds, bool characterIndex)
{
    constexpr int bothIndexes = SC_LINECHARACTERINDEX_UTF16 | SC_LINECHARACTERINDEX_UTF32;
    Scintilla::CellBuffer buffer(true, false);
    buffer.SetUTF8Substance(utf8);
    buffer.SetLineEndTypes(unicodeLineEnds ? SC_LINE_END_TYPE_UNICODE : SC_LINE_END_TYPE_DEFAULT);
    if (characterIndex)
        buffer.AllocateLineCharacterIndex(bothIndexes);
    TLineStarts result;
    result.Starts = InsertAndListLineStarts(buffer, insertions);
    if (characterIndex) {
        result.Kept = IndexStarts(buffer);
        buffer.ReleaseLineCharacterIndex(bothIndexes);
        buffer.AllocateLineCharacterIndex(bothIndexes);
        result.Counted = IndexStarts(buffer);
    }
    return result;
}

// Random changes of a buffer's text and styles, clearing all styles now and then (as selecting
// a lexer does), often right after text went in or after another clearing.
std::vector<TBufferChange> RandomChanges(std::mt19937 &random)
{
    std::vector<TBufferChange> changes;
    long long length = 0;
    for (int n = 0; n < 60; ++n) {
        const long long at = static_cast<long long>(random() % (length + 1));
        const long long rest = length - at;
        const char value = static_cast<char>(random() % 3);
        switch (random() % 6) {
        case 0: {
            const long long size = 1 + static_cast<long long>(random() % 30);
            changes.push_back({'i', at, size, 0, {}});
            length += size;
            break;
        }
        case 1:
            if (rest > 0) {
                const long long size = 1 + static_cast<long long>(random() % rest);
                changes.push_back({'d', at, size, 0, {}});
                length -= size;
            }
            break;
        case 2:
            if (rest > 0)
                changes.push_back({'a', at, 1, value, {}});
            break;
        case 3:
            changes.push_back({'f', at, static_cast<long long>(random() % (rest + 1)), value, {}});
            break;
        case 4: {
            std::string values(static_cast<size_t>(random() % (rest + 1)), '\0');
            for (char &v : values)
                v = static_cast<char>(random() % 3 == 0);
            changes.push_back({'s', at, static_cast<long long>(values.size()), 0, values});
            break;
        }
        default:
            changes.push_back({'f', 0, length, 0, {}});
        }
    }
    return changes;
}

std::vector<long long> PatchedStyleAnswers(const std::vector<TBufferChange> &changes)
{
    Scintilla::CellBuffer buffer(true, false);
    const auto setStyles = [&buffer](Sci::Position position, const std::string &values,
                                     long long &first, long long &last) {
        Sci::Position changedFirst = 0, changedLast = 0;
        buffer.SetStyles(position, values.data(), static_cast<Sci::Position>(values.size()),
                         changedFirst, changedLast);
        first = changedFirst;
        last = changedLast;
    };
    return ChangeAndListStyles(buffer, changes, setStyles);
}

} // namespace

class TestCellBuffer : public QObject {
    Q_OBJECT
private slots:
    void SameLineStartsAsTheUnpatchedEngine_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("unicodeLineEnds");
        QTest::addColumn<bool>("characterIndex");
        QTest::newRow("UTF-8, Unicode line ends, character index") << true << true << true;
        QTest::newRow("UTF-8, Unicode line ends") << true << true << false;
        QTest::newRow("UTF-8, cr and lf only, character index") << true << false << true;
        QTest::newRow("single-byte") << false << false << false;
    }

    void SameLineStartsAsTheUnpatchedEngine()
    {
        QFETCH(bool, utf8);
        QFETCH(bool, unicodeLineEnds);
        QFETCH(bool, characterIndex);
        long long lines = 0;
        for (unsigned seed = 1; seed <= 400; ++seed) {
            std::mt19937 random(seed);
            const std::vector<TInsertion> insertions = RandomInsertions(random);
            const TLineStarts patched =
                PatchedLineStarts(insertions, utf8, unicodeLineEnds, characterIndex);
            const std::vector<long long> unpatched =
                UnpatchedLineStarts(insertions, utf8, unicodeLineEnds);
            const auto differing = std::mismatch(patched.Starts.begin(), patched.Starts.end(),
                                                 unpatched.begin(), unpatched.end());
            QVERIFY2(patched.Starts == unpatched,
                     qPrintable(QStringLiteral("seed %1: %2 lines, unpatched %3, line %4 differs")
                                    .arg(seed)
                                    .arg(patched.Starts.size())
                                    .arg(unpatched.size())
                                    .arg(differing.first - patched.Starts.begin())));
            QVERIFY2(
                patched.Kept == patched.Counted,
                qPrintable(QStringLiteral("seed %1: the character index went stale").arg(seed)));
            lines += static_cast<long long>(unpatched.size());
        }
        // The texts held many lines, not a few long ones.
        QVERIFY(lines > 10000);
    }
    void SameStylesAsTheUnpatchedEngine()
    {
        // Each change's answer (styles changed or not, and where) and the styles at the end.
        int cleared = 0;
        for (unsigned seed = 1; seed <= 400; ++seed) {
            std::mt19937 random(seed);
            const std::vector<TBufferChange> changes = RandomChanges(random);
            const std::vector<long long> patched = PatchedStyleAnswers(changes);
            const std::vector<long long> unpatched = UnpatchedStyleAnswers(changes);
            const auto differing =
                std::mismatch(patched.begin(), patched.end(), unpatched.begin(), unpatched.end());
            QVERIFY2(patched == unpatched,
                     qPrintable(QStringLiteral("seed %1: first different answer at %2")
                                    .arg(seed)
                                    .arg(differing.first - patched.begin())));
            for (const TBufferChange &change : changes)
                cleared += change.Kind == 'f' && change.Position == 0 && change.Value == 0;
        }
        QVERIFY(cleared > 1000);
    }
};

QTEST_MAIN(TestCellBuffer)
#include "test_cellbuffer.moc"
