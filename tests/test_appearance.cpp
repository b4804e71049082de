// SPDX-License-Identifier: GPL-3.0-or-later
#include "TMessageLog.h"
#include "TestSupport.h"

#include "editor/Appearance.h"
#include "editor/KeyMap.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

#include <set>
#include <vector>

using S = QsciScintillaBase;

namespace {

// The engine's form of a colour: red + 256 * green + 65536 * blue.
sptr_t Bgr(quint32 rrggbb)
{
    // Red and blue change places while green stays in the middle: 0xFF6600 becomes 0x0066FF.
    return static_cast<sptr_t>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) |
                               ((rrggbb & 0xFF) << 16));
}

// Looks the role up at the time of the call, so an expected value follows the palette in force
// then. The mask drops the alpha byte that rgb() puts on top.
sptr_t Bgr(QPalette::ColorRole role)
{
    return Bgr(QApplication::palette().color(role).rgb() & 0xFFFFFF);
}

QByteArray StyleFont(TScintilla &editor, int style)
{
    // The engine writes the name with its terminator and is not told the buffer's size, so a name
    // has to stay below 128 bytes.
    char name[128] = {};
    editor.Send(S::SCI_STYLEGETFONT, static_cast<uptr_t>(style), reinterpret_cast<sptr_t>(name));
    return QByteArray(name);
}

QByteArray PropertyOf(TScintilla &editor, const char *key)
{
    // The same holds here with 64 bytes; the properties these tests read are one character long.
    char value[64] = {};
    editor.Send(S::SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key), reinterpret_cast<sptr_t>(value));
    return QByteArray(value);
}

// lParam of the first message msg with wParam w; -1 if there is none.
sptr_t LParam(const TMessageLog &log, unsigned msg, uptr_t w)
{
    // The values compared with this result are not negative, so a message that was never sent
    // fails the comparison instead of passing by chance.
    for (const TSent &sent : log.Of(msg))
        if (sent.W == w)
            return sent.L;
    return -1;
}

// Index of the first message msg in the log; -1 if there is none.
int IndexOf(const TMessageLog &log, unsigned msg)
{
    // Counts from the start of the whole log, so results for different messages can be compared to
    // tell which was sent first.
    for (size_t i = 0; i < log.Sent.size(); ++i)
        if (log.Sent[i].Msg == msg)
            return static_cast<int>(i);
    return -1;
}

// The modifiers are separate bits (Shift 1, Ctrl 2, Alt 4), so the table can add them: Ctrl +
// Shift + Alt is 7.
constexpr int None = 0;
constexpr int Shift = S::SCMOD_SHIFT;
constexpr int Ctrl = S::SCMOD_CTRL;
constexpr int Alt = S::SCMOD_ALT;

// The key map of the design, in its order: key, modifiers, command.
struct TDesignKey {
    // An SCK_ code for a special key, or the capital letter for a letter key.
    int Key;
    int Modifiers;
    // The engine message that the key sends.
    unsigned Command;
};

// clang-format off
const TDesignKey DesignKeyMap[] = {
    {S::SCK_DOWN, None, S::SCI_LINEDOWN},
    {S::SCK_DOWN, Shift, S::SCI_LINEDOWNEXTEND},
    {S::SCK_DOWN, Ctrl, S::SCI_LINESCROLLDOWN},
    {S::SCK_DOWN, Shift + Alt, S::SCI_LINEDOWNRECTEXTEND},
    {S::SCK_DOWN, Ctrl + Alt, S::SCI_PARADOWN},
    {S::SCK_DOWN, Ctrl + Shift + Alt, S::SCI_PARADOWNEXTEND},
    {S::SCK_UP, None, S::SCI_LINEUP},
    {S::SCK_UP, Shift, S::SCI_LINEUPEXTEND},
    {S::SCK_UP, Ctrl, S::SCI_LINESCROLLUP},
    {S::SCK_UP, Shift + Alt, S::SCI_LINEUPRECTEXTEND},
    {S::SCK_UP, Ctrl + Alt, S::SCI_PARAUP},
    {S::SCK_UP, Ctrl + Shift + Alt, S::SCI_PARAUPEXTEND},
    {S::SCK_LEFT, None, S::SCI_CHARLEFT},
    {S::SCK_LEFT, Shift, S::SCI_CHARLEFTEXTEND},
    {S::SCK_LEFT, Ctrl, S::SCI_WORDLEFT},
    {S::SCK_LEFT, Ctrl + Shift, S::SCI_WORDLEFTEXTEND},
    {S::SCK_LEFT, Shift + Alt, S::SCI_CHARLEFTRECTEXTEND},
    {S::SCK_LEFT, Ctrl + Alt, S::SCI_WORDPARTLEFT},
    {S::SCK_LEFT, Ctrl + Shift + Alt, S::SCI_WORDPARTLEFTEXTEND},
    {S::SCK_RIGHT, None, S::SCI_CHARRIGHT},
    {S::SCK_RIGHT, Shift, S::SCI_CHARRIGHTEXTEND},
    {S::SCK_RIGHT, Ctrl, S::SCI_WORDRIGHT},
    {S::SCK_RIGHT, Ctrl + Shift, S::SCI_WORDRIGHTEXTEND},
    {S::SCK_RIGHT, Shift + Alt, S::SCI_CHARRIGHTRECTEXTEND},
    {S::SCK_RIGHT, Ctrl + Alt, S::SCI_WORDPARTRIGHT},
    {S::SCK_RIGHT, Ctrl + Shift + Alt, S::SCI_WORDPARTRIGHTEXTEND},
    {S::SCK_HOME, None, S::SCI_VCHOME},
    {S::SCK_HOME, Shift, S::SCI_VCHOMEEXTEND},
    {S::SCK_HOME, Ctrl, S::SCI_DOCUMENTSTART},
    {S::SCK_HOME, Ctrl + Shift, S::SCI_DOCUMENTSTARTEXTEND},
    {S::SCK_HOME, Alt, S::SCI_HOMEDISPLAY},
    {S::SCK_HOME, Shift + Alt, S::SCI_VCHOMERECTEXTEND},
    {S::SCK_END, None, S::SCI_LINEEND},
    {S::SCK_END, Shift, S::SCI_LINEENDEXTEND},
    {S::SCK_END, Ctrl, S::SCI_DOCUMENTEND},
    {S::SCK_END, Ctrl + Shift, S::SCI_DOCUMENTENDEXTEND},
    {S::SCK_END, Alt, S::SCI_LINEENDDISPLAY},
    {S::SCK_END, Shift + Alt, S::SCI_LINEENDRECTEXTEND},
    {S::SCK_PRIOR, None, S::SCI_PAGEUP},
    {S::SCK_PRIOR, Shift, S::SCI_PAGEUPEXTEND},
    {S::SCK_PRIOR, Shift + Alt, S::SCI_PAGEUPRECTEXTEND},
    {S::SCK_NEXT, None, S::SCI_PAGEDOWN},
    {S::SCK_NEXT, Shift, S::SCI_PAGEDOWNEXTEND},
    {S::SCK_NEXT, Shift + Alt, S::SCI_PAGEDOWNRECTEXTEND},
    {S::SCK_DELETE, None, S::SCI_CLEAR},
    {S::SCK_DELETE, Shift, S::SCI_CUT},
    {S::SCK_DELETE, Ctrl, S::SCI_DELWORDRIGHT},
    {S::SCK_DELETE, Ctrl + Shift, S::SCI_DELLINERIGHT},
    {S::SCK_INSERT, None, S::SCI_EDITTOGGLEOVERTYPE},
    {S::SCK_INSERT, Shift, S::SCI_PASTE},
    {S::SCK_INSERT, Ctrl, S::SCI_COPY},
    {S::SCK_ESCAPE, None, S::SCI_CANCEL},
    {S::SCK_BACK, None, S::SCI_DELETEBACK},
    {S::SCK_BACK, Shift, S::SCI_DELETEBACK},
    {S::SCK_BACK, Ctrl, S::SCI_DELWORDLEFT},
    {S::SCK_BACK, Ctrl + Shift, S::SCI_DELLINELEFT},
    {S::SCK_BACK, Alt, S::SCI_UNDO},
    {'Z', Ctrl, S::SCI_UNDO},
    {'Y', Ctrl, S::SCI_REDO},
    {'X', Ctrl, S::SCI_CUT},
    {'C', Ctrl, S::SCI_COPY},
    {'V', Ctrl, S::SCI_PASTE},
    {'A', Ctrl, S::SCI_SELECTALL},
    {S::SCK_TAB, None, S::SCI_TAB},
    {S::SCK_TAB, Shift, S::SCI_BACKTAB},
    {S::SCK_RETURN, None, S::SCI_NEWLINE},
    {S::SCK_RETURN, Shift, S::SCI_NEWLINE},
    {S::SCK_ADD, Ctrl, S::SCI_ZOOMIN},
    {S::SCK_SUBTRACT, Ctrl, S::SCI_ZOOMOUT},
    {S::SCK_DIVIDE, Ctrl, S::SCI_SETZOOM},
    {'L', Ctrl, S::SCI_LINECUT},
    {'L', Ctrl + Shift, S::SCI_LINEDELETE},
    {'T', Ctrl, S::SCI_LINETRANSPOSE},
    {'T', Ctrl + Shift, S::SCI_LINECOPY},
    {'D', Ctrl, S::SCI_SELECTIONDUPLICATE},
    {'U', Ctrl, S::SCI_LOWERCASE},
    {'U', Ctrl + Shift, S::SCI_UPPERCASE},
};
// clang-format on

// The key map installation: the engine's own bindings removed, then the design's, in order.
std::vector<TSent> KeyMapMessages()
{
    // The clearing has to come first, since after the bindings it would remove them as well.
    std::vector<TSent> m{Msg(S::SCI_CLEARALLCMDKEYS)};
    // The engine takes key and modifiers in one number, the key in the low 16 bits and the
    // modifiers above: Ctrl+Shift+Alt+Down is 300 + 65536 * 7 = 459052.
    for (const TDesignKey &binding : DesignKeyMap)
        m.push_back(
            Msg(S::SCI_ASSIGNCMDKEY,
                static_cast<uptr_t>(binding.Key) + 65536 * static_cast<uptr_t>(binding.Modifiers),
                static_cast<sptr_t>(binding.Command)));
    return m;
}

} // namespace

// The tests that ask for finished settings share one window and only read from it, so their order
// does not matter. Those that record messages or change the palette build a bare editor of their
// own, and the long document gets its own window.
class TestAppearance : public QObject {
    Q_OBJECT
private:
    // Exists from initTestCase to cleanupTestCase, so the window is gone before the application
    // object is.
    std::unique_ptr<TWindowFixture> F;
    // Usable only between those two, as the fixture is followed without a check.
    TScintilla &Editor() { return *F->W().sMain; }

private slots:
    // Qt Test finds this slot by its name and runs it once before the first test, and
    // cleanupTestCase once after the last.
    void initTestCase() { F = std::make_unique<TWindowFixture>(); }
    void cleanupTestCase() { F.reset(); }

    // Qt Test pairs this with the test of the same name less "_data" and runs that test once for
    // each row. Style 0 is there to show that the base style, background included, reached the
    // other styles through the clearing.
    void BaseStyleIsCourierNewOnTheWindowBackground_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("style 32") << 32;
        QTest::newRow("style 0, cleared to a copy of it") << 0;
    }
    void BaseStyleIsCourierNewOnTheWindowBackground()
    {
        // The name and type must match the column declared in the data function, or the fetch
        // fails when the test runs.
        QFETCH(int, style);
        TScintilla &e = Editor();
        const uptr_t n = static_cast<uptr_t>(style);
        // This is the name that was asked for; which face the system gives for it is looked at in
        // BaseFontIsFixedPitch.
        QCOMPARE(StyleFont(e, style), QByteArray("Courier New"));
        QCOMPARE(e.Send(S::SCI_STYLEGETSIZE, n), sptr_t{10});
        QCOMPARE(e.Send(S::SCI_STYLEGETCHARACTERSET, n), sptr_t{1});
        QCOMPARE(e.Send(S::SCI_STYLEGETITALIC, n), sptr_t{0});
        QCOMPARE(e.Send(S::SCI_STYLEGETBOLD, n), sptr_t{0});
        QCOMPARE(e.Send(S::SCI_STYLEGETUNDERLINE, n), sptr_t{0});
        QCOMPARE(e.Send(S::SCI_STYLEGETFORE, n), sptr_t{0x000000});
        // Compared with the palette and not with a fixed number, so the test holds under a dark
        // desktop theme too.
        QCOMPARE(e.Send(S::SCI_STYLEGETBACK, n), Bgr(QPalette::Base));
    }

    void BaseFontIsFixedPitch()
    {
        // "Courier New" must resolve to a monospaced face (Liberation Mono on Debian).
        TScintilla &e = Editor();
        // Ten of each letter make a small difference plain: one pixel per character would become
        // ten.
        const sptr_t narrow = e.SendText(S::SCI_TEXTWIDTH, 32, "iiiiiiiiii");
        const sptr_t wide = e.SendText(S::SCI_TEXTWIDTH, 32, "WWWWWWWWWW");
        // Two widths of zero would also be equal, so that case is ruled out first.
        QVERIFY(narrow > 0);
        QCOMPARE(narrow, wide);
    }

    void EngineHoldsTheDesignValue_data()
    {
        QTest::addColumn<uint>("getter");
        QTest::addColumn<qlonglong>("wParam");
        QTest::addColumn<qlonglong>("expected");
        // The values streamed into a row must have exactly the column types, so the parameters
        // convert the mixed enumerators, ints and colours first. The w parameter is the margin or
        // marker number where a getter needs one, else 0.
        auto row = [](const char *name, unsigned getter, qlonglong w, qlonglong expected) {
            QTest::newRow(name) << getter << w << expected;
        };
        row("Caret.ForeColor", S::SCI_GETCARETFORE, 0, 0x000000);
        row("Caret.Width", S::SCI_GETCARETWIDTH, 0, 3);
        row("Caret.Period", S::SCI_GETCARETPERIOD, 0, 500);
        row("Caret.LineVisible", S::SCI_GETCARETLINEVISIBLE, 0, 1);
        // This colour reads the same with red and blue exchanged, so it cannot show a mix-up of
        // the two. The hot spot's can: 0x00FFFF has to come back as 0xFFFF00.
        row("Caret.LineBackColor", S::SCI_GETCARETLINEBACK, 0, Bgr(0xC0DCC0));
        row("Caret.LineBackAlpha", S::SCI_GETCARETLINEBACKALPHA, 0, 60);
        row("ActiveHotSpot.ForeColor", S::SCI_GETHOTSPOTACTIVEFORE, 0, Bgr(0x00FFFF));
        row("ActiveHotSpot.Underlined", S::SCI_GETHOTSPOTACTIVEUNDERLINE, 0, 1);
        row("ActiveHotSpot.SingleLine", S::SCI_GETHOTSPOTSINGLELINE, 0, 1);
        row("Gutter0 kind", S::SCI_GETMARGINTYPEN, 0, S::SC_MARGIN_NUMBER);
        row("Gutter0 width", S::SCI_GETMARGINWIDTHN, 0, 32);
        row("Gutter0 clicks", S::SCI_GETMARGINSENSITIVEN, 0, 0);
        row("Gutter0 mask", S::SCI_GETMARGINMASKN, 0, 0);
        row("Gutter1 kind", S::SCI_GETMARGINTYPEN, 1, S::SC_MARGIN_SYMBOL);
        row("Gutter1 width", S::SCI_GETMARGINWIDTHN, 1, 16);
        row("Gutter1 clicks", S::SCI_GETMARGINSENSITIVEN, 1, 0);
        // Bits 0 to 24. With margin 2's mask, bits 25 to 31, this divides the 32 markers with none
        // in both: the bookmark, marker 1, shows in margin 1 and the fold markers, 25 to 31, in
        // margin 2.
        row("Gutter1 mask", S::SCI_GETMARGINMASKN, 1, 0x01FFFFFF);
        row("Gutter2 kind", S::SCI_GETMARGINTYPEN, 2, S::SC_MARGIN_SYMBOL);
        row("Gutter2 width", S::SCI_GETMARGINWIDTHN, 2, 14);
        row("Gutter2 clicks", S::SCI_GETMARGINSENSITIVEN, 2, 1);
        row("Gutter2 mask", S::SCI_GETMARGINMASKN, 2, 0xFE000000);
        row("Gutter3 width", S::SCI_GETMARGINWIDTHN, 3, 0);
        row("Gutter4 kind", S::SCI_GETMARGINTYPEN, 4, S::SC_MARGIN_SYMBOL);
        row("Gutter4 width", S::SCI_GETMARGINWIDTHN, 4, 0);
        row("MarginLeft", S::SCI_GETMARGINLEFT, 0, 1);
        row("MarginRight", S::SCI_GETMARGINRIGHT, 0, 1);
        // Markers 25 to 31 are the numbers the engine itself uses for folding, so each symbol must
        // sit on its exact number.
        row("FoldOpen", S::SCI_MARKERSYMBOLDEFINED, 31, S::SC_MARK_CIRCLEMINUS);
        row("FoldClosed", S::SCI_MARKERSYMBOLDEFINED, 30, S::SC_MARK_CIRCLEPLUS);
        row("FoldSub", S::SCI_MARKERSYMBOLDEFINED, 29, S::SC_MARK_VLINE);
        row("FoldTail", S::SCI_MARKERSYMBOLDEFINED, 28, S::SC_MARK_LCORNERCURVE);
        row("FoldEnd", S::SCI_MARKERSYMBOLDEFINED, 25, S::SC_MARK_CIRCLEPLUSCONNECTED);
        row("FoldOpenMid", S::SCI_MARKERSYMBOLDEFINED, 26, S::SC_MARK_CIRCLEMINUSCONNECTED);
        row("FoldMidTail", S::SCI_MARKERSYMBOLDEFINED, 27, S::SC_MARK_TCORNERCURVE);
        row("Bookmark", S::SCI_MARKERSYMBOLDEFINED, 1, S::SC_MARK_CIRCLE);
        row("ViewWSpace", S::SCI_GETVIEWWS, 0, S::SCWS_INVISIBLE);
        row("ViewEOL", S::SCI_GETVIEWEOL, 0, 0);
        row("OverType", S::SCI_GETOVERTYPE, 0, 0);
        row("EndAtLastLine", S::SCI_GETENDATLASTLINE, 0, 1);
        row("ScrollBarH", S::SCI_GETHSCROLLBAR, 0, 1);
        row("ScrollBarV", S::SCI_GETVSCROLLBAR, 0, 1);
        row("WordWrap", S::SCI_GETWRAPMODE, 0, S::SC_WRAP_NONE);
        row("WordWrapVisualFlags", S::SCI_GETWRAPVISUALFLAGS, 0, 0);
        row("WordWrapVisualFlagsLocation", S::SCI_GETWRAPVISUALFLAGSLOCATION, 0, 0);
        row("LayoutCache", S::SCI_GETLAYOUTCACHE, 0, S::SC_CACHE_CARET);
        row("EdgeMode", S::SCI_GETEDGEMODE, 0, S::EDGE_LINE);
        row("EdgeColumn", S::SCI_GETEDGECOLUMN, 0, 80);
        row("EdgeColor", S::SCI_GETEDGECOLOUR, 0, Bgr(0xC0DCC0));
        row("ControlCharSymbol", S::SCI_GETCONTROLCHARSYMBOL, 0, 0);
        row("IndentationGuides", S::SCI_GETINDENTATIONGUIDES, 0, S::SC_IV_REAL);
    }
    void EngineHoldsTheDesignValue()
    {
        QFETCH(uint, getter);
        QFETCH(qlonglong, wParam);
        QFETCH(qlonglong, expected);
        // As a signed 32-bit number 0xFE000000 is -33554432, which widens to a 64-bit value unlike
        // the expected one. Cutting both sides to 32 bits makes them equal again.
        const sptr_t value = Editor().Send(getter, static_cast<uptr_t>(wParam));
        // Masks come back as signed 32-bit integers.
        QCOMPARE(static_cast<quint32>(value), static_cast<quint32>(expected));
    }

    void FoldingIsSetUp()
    {
        TScintilla &e = Editor();
        // The engine stores properties as text, hence the comparison with "1" and not with a
        // number.
        for (const char *key : {"fold", "fold.compact", "fold.comment", "fold.preprocessor",
                                "fold.at.else", "fold.html", "fold.html.preprocessor"})
            QCOMPARE(PropertyOf(e, key), QByteArray("1"));
        // Tests the one bit, since the mask may hold other notifications as well. Without it the
        // engine would not tell the editor about changed fold levels.
        QVERIFY(e.Send(S::SCI_GETMODEVENTMASK) & S::SC_MOD_CHANGEFOLD);
    }

    void LooksAreSentInOrderWithTheirColours()
    {
        // One application of the look on a bare editor, recorded message by message.
        TScintilla e;
        // Read before the log is attached, so that this request is not among the recorded
        // messages.
        const sptr_t mask = e.Send(S::SCI_GETMODEVENTMASK);
        // Attached after the editor was built, so the log holds what ApplyAppearance sends and
        // nothing from the construction.
        TMessageLog log(e);
        ApplyAppearance(e);

        // The base style: font, clear, background, clear, then the language on top.
        const std::vector<TSent> baseStyle{Text(S::SCI_STYLESETFONT, 32, "Courier New"),
                                           Msg(S::SCI_STYLESETSIZE, 32, 10),
                                           Msg(S::SCI_STYLESETCHARACTERSET, 32, 1),
                                           Msg(S::SCI_STYLESETITALIC, 32, 0),
                                           Msg(S::SCI_STYLESETBOLD, 32, 0),
                                           Msg(S::SCI_STYLESETUNDERLINE, 32, 0),
                                           Msg(S::SCI_STYLESETFORE, 32, 0x000000),
                                           Msg(S::SCI_STYLECLEARALL),
                                           Msg(S::SCI_STYLESETBACK, 32, Bgr(QPalette::Base)),
                                           Msg(S::SCI_STYLECLEARALL),
                                           Text(S::SCI_SETLEXERLANGUAGE, 0, "null")};
        // Position 0 means that nothing comes before the base style. Each clearing copies style 32
        // to the other styles, so the background, set after the first, needs the second to reach
        // them. The language follows because a later clearing would wipe the styles it set.
        QCOMPARE(log.Find(baseStyle), 0);

        // Colours behind a "use it" flag; a default one goes with flag 0.
        const std::vector<TSent> flagged{
            Msg(S::SCI_SETSELFORE, 1, Bgr(QPalette::HighlightedText)),
            Msg(S::SCI_SETSELBACK, 1, Bgr(QPalette::Highlight)),
            Msg(S::SCI_SETWHITESPACEFORE, 1, Bgr(0xFFFF00)),
            Msg(S::SCI_SETWHITESPACEBACK, 0, 0),
            Msg(S::SCI_SETHOTSPOTACTIVEFORE, 1, Bgr(0x00FFFF)),
            Msg(S::SCI_SETHOTSPOTACTIVEBACK, 0, 0),
            Msg(S::SCI_SETFOLDMARGINCOLOUR, 1, Bgr(QPalette::Button)),
            Msg(S::SCI_SETFOLDMARGINHICOLOUR, 1, Bgr(0xFFFFFF)),
            Msg(S::SCI_HIDESELECTION, 0),
            Msg(S::SCI_SETFOLDFLAGS, 16),
        };
        for (const TSent &expected : flagged) {
            // Only the first message of each kind is compared, with both its parameters. The check
            // for an empty list has to precede front(), which is undefined on an empty vector.
            const std::vector<TSent> sent = log.Of(expected.Msg);
            QVERIFY2(!sent.empty() && sent.front() == expected, qPrintable(Describe(expected)));
        }

        // The folding set-up, step by step: the fold margin, the fold properties, the margin's
        // mask, then fold-level changes added to the notifications.
        std::vector<TSent> folding{Msg(S::SCI_SETMARGINWIDTHN, 2, 14),
                                   Msg(S::SCI_SETMARGINSENSITIVEN, 2, 1)};
        // The order of the keys counts, as they become part of the sequence looked for.
        for (const char *key : {"fold", "fold.compact", "fold.comment", "fold.preprocessor",
                                "fold.at.else", "fold.html", "fold.html.preprocessor"})
            folding.push_back(Property(key, "1"));
        // Where sptr_t has 64 bits the unsigned literal stays positive, 4261412864; a mask sent
        // with its sign extended would not match.
        folding.push_back(Msg(S::SCI_SETMARGINMASKN, 2, static_cast<sptr_t>(0xFE000000u)));
        // Setting the mask replaces all of it, so the present one has to be read first for the
        // other notifications to survive.
        folding.push_back(Msg(S::SCI_GETMODEVENTMASK));
        // Adding the bit with OR gives the right expectation whether or not the new editor already
        // had it.
        folding.push_back(
            Msg(S::SCI_SETMODEVENTMASK, static_cast<uptr_t>(mask | S::SC_MOD_CHANGEFOLD)));
        // The position is kept for the check of the section order further down.
        const int fold = log.Find(folding);
        QVERIFY(fold >= 0);

        // Fold markers in button face on button shadow; the bookmark in its own colours.
        for (uptr_t marker = 25; marker <= 31; ++marker) {
            // LParam gives -1 for a marker that got no colour, which no colour equals, so a
            // missing message fails here too.
            QCOMPARE(LParam(log, S::SCI_MARKERSETFORE, marker), Bgr(QPalette::Button));
            QCOMPARE(LParam(log, S::SCI_MARKERSETBACK, marker), Bgr(QPalette::Dark));
        }
        QCOMPARE(LParam(log, S::SCI_MARKERDEFINE, 1), sptr_t{S::SC_MARK_CIRCLE});
        QCOMPARE(LParam(log, S::SCI_MARKERSETFORE, 1), Bgr(0xFF6600));
        QCOMPARE(LParam(log, S::SCI_MARKERSETBACK, 1), Bgr(0x993300));
        QCOMPARE(LParam(log, S::SCI_MARKERSETALPHA, 1), sptr_t{256});

        // Sections in their order after the base style, the key map last.
        const int sections[] = {IndexOf(log, S::SCI_SETCARETFORE),
                                IndexOf(log, S::SCI_SETSELFORE),
                                log.Find({Msg(S::SCI_SETMARGINWIDTHN, 0, 32)}),
                                fold,
                                IndexOf(log, S::SCI_SETFOLDFLAGS),
                                log.Find({Msg(S::SCI_MARKERDEFINE, 31, S::SC_MARK_CIRCLEMINUS)}),
                                IndexOf(log, S::SCI_MARKERSETALPHA),
                                IndexOf(log, S::SCI_SETVIEWWS),
                                IndexOf(log, S::SCI_SETINDENTATIONGUIDES)};
        // Each section is compared with the one before it. The lower bound of 11, the length of
        // the base style, also catches a section not found, whose index is -1; the last section
        // needs no bound of its own, as it must lie above its predecessor.
        for (size_t i = 1; i < std::size(sections); ++i)
            QVERIFY2(sections[i - 1] >= static_cast<int>(baseStyle.size()) &&
                         sections[i - 1] < sections[i],
                     qPrintable(QStringLiteral("section %1").arg(i)));
        // The key map is not part of the look: the editor installs it on its own.
        QVERIFY(log.Of(S::SCI_CLEARALLCMDKEYS).empty());
        // Bindings sent here would mean that applying the look again also resets the keys;
        // KeyMapIsInstalledInTableOrder covers them separately.
        QVERIFY(log.Of(S::SCI_ASSIGNCMDKEY).empty());
    }

    void KeyMapIsInstalledInTableOrder()
    {
        TScintilla e;
        TMessageLog log(e);
        InstallKeyMap(e);
        const std::vector<TSent> keyMap = KeyMapMessages();
        // One clearing and 77 bindings. The number is written out so that a row lost from the
        // table above does not go unnoticed.
        QCOMPARE(keyMap.size(), size_t{1 + 77});
        // Looks at the end of the log, so the bindings must be the last thing InstallKeyMap sends.
        QVERIFY(log.EndsWith(keyMap));
        // Spot checks of the encoding: Ctrl+Shift+Alt+Down, Ctrl+Numpad /.
        QCOMPARE(LParam(log, S::SCI_ASSIGNCMDKEY, 300 + 65536 * 7), sptr_t{S::SCI_PARADOWNEXTEND});
        // The key codes are written as plain numbers and not taken from the table, so a mistake in
        // how KeyMapMessages combines them would show. The engine runs a bound command with zero
        // parameters, so this key sets the zoom back to 0.
        QCOMPARE(LParam(log, S::SCI_ASSIGNCMDKEY, 312 + 65536 * 2), sptr_t{S::SCI_SETZOOM});
        // No key is bound twice, and nothing else is bound.
        const std::vector<TSent> assigned = log.Of(S::SCI_ASSIGNCMDKEY);
        // Counts the whole log, not just its end, so a binding sent ahead of the clearing would be
        // found as well.
        QCOMPARE(assigned.size(), size_t{77});
        std::set<uptr_t> keys;
        // insert reports false for a number already in the set. Binding a key again replaces its
        // first command, so a duplicate row would silently disable an earlier one.
        for (const TSent &sent : assigned)
            QVERIFY(keys.insert(sent.W).second);
    }

    void SystemColoursAreReadWhenSent()
    {
        // The palette belongs to the whole application, so it is kept here to be put back for the
        // tests that follow.
        const QPalette saved = QApplication::palette();
        QPalette palette = saved;
        // Three different bytes, so that exchanged colour parts cannot go unnoticed: 0x123456 has
        // to arrive as 0x563412.
        palette.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
        palette.setColor(QPalette::Button, QColor(0x65, 0x43, 0x21));
        QApplication::setPalette(palette);
        TScintilla e;
        // Nothing has called ApplyAppearance in this test yet, so the colour shows that a new
        // editor takes up the palette while it is built.
        QCOMPARE(e.Send(S::SCI_STYLEGETBACK, 32), sptr_t{0x563412});
        QApplication::setPalette(saved);
        TMessageLog log(e);
        // The same editor gets the look a second time under the restored palette. Colours
        // remembered from the first time would leave the test values in place and fail both
        // comparisons below.
        ApplyAppearance(e);
        QCOMPARE(e.Send(S::SCI_STYLEGETBACK, 32), Bgr(QPalette::Base));
        QCOMPARE(LParam(log, S::SCI_SETFOLDMARGINCOLOUR, 1), Bgr(QPalette::Button));
    }

    void LineNumberMarginStays32PixelsForHundredThousandLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.php"));
        QByteArray bytes;
        // Every line ends in CR LF, so an empty line follows the last one and the engine counts
        // 100001.
        for (int i = 1; i <= 100000; ++i)
            bytes += "line " + QByteArray::number(i) + "\r\n";
        WriteFileBytes(path, bytes);
        // The path goes in as a program argument, so the window opens the file itself.
        TWindowFixture f({path});
        TScintilla &e = *f.W().sMain;
        // Equal lengths show that the whole file was loaded and the line ends kept both their
        // bytes.
        QCOMPARE(e.TextLength(), sptr_t(bytes.size()));
        QCOMPARE(e.Send(S::SCI_GETLINECOUNT), sptr_t{100001});
        f.W().resize(800, 600);
        // Lines count from 0, so this is the line numbered 100000, the first with six digits.
        e.Send(S::SCI_GOTOLINE, 99999);
        // Draws the window into a picture without showing it, so that code which adapts the margin
        // while painting would have run before the width is read.
        f.W().grab();
        QCOMPARE(e.Send(S::SCI_GETMARGINWIDTHN, 0), sptr_t{32});
    }
};

QTEST_MAIN(TestAppearance)
#include "test_appearance.moc"
