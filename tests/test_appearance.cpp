// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "editor/Appearance.h"
#include "editor/KeyCommands.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

#include <optional>
#include <vector>

using S = QsciScintillaBase;

namespace {

// The engine's form of a colour: red + 256 * green + 65536 * blue.
sptr_t Bgr(quint32 rrggbb)
{
    return static_cast<sptr_t>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) |
                               ((rrggbb & 0xFF) << 16));
}

sptr_t Bgr(QPalette::ColorRole role)
{
    return Bgr(QApplication::palette().color(role).rgb() & 0xFFFFFF);
}

QByteArray StyleFont(TScintilla &editor, int style)
{
    char name[128] = {};
    editor.Send(S::SCI_STYLEGETFONT, static_cast<uptr_t>(style), reinterpret_cast<sptr_t>(name));
    return QByteArray(name);
}

QByteArray Property(TScintilla &editor, const char *key)
{
    char value[64] = {};
    editor.Send(S::SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key),
                reinterpret_cast<sptr_t>(value));
    return QByteArray(value);
}

struct TSent {
    unsigned Msg;
    uptr_t W;
    sptr_t L;
    QByteArray Text;
};

// Every message that one application of the editor's look sends, in order.
class TSentLog {
public:
    explicit TSentLog(TScintilla &editor)
    {
        editor.Recorder = [this](unsigned msg, uptr_t w, sptr_t l, const char *text) {
            Sent.push_back({msg, w, l, text ? QByteArray(text) : QByteArray()});
        };
    }
    // Index of the first message msg (with wParam w, when given); -1 if none.
    int IndexOf(unsigned msg, std::optional<uptr_t> w = std::nullopt) const
    {
        for (int i = 0; i < static_cast<int>(Sent.size()); ++i) {
            const TSent &sent = Sent[static_cast<size_t>(i)];
            if (sent.Msg == msg && (!w || sent.W == *w))
                return i;
        }
        return -1;
    }
    const TSent &At(int index) const { return Sent.at(static_cast<size_t>(index)); }
    // lParam of the first message msg with wParam w.
    sptr_t LParam(unsigned msg, uptr_t w) const
    {
        const int i = IndexOf(msg, w);
        return i < 0 ? -1 : At(i).L;
    }
    std::vector<TSent> Sent;
};

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TWindowFixture> F;
    TScintilla &Editor() { return *F->W().sMain; }

private slots:
    void initTestCase() { F = std::make_unique<TWindowFixture>(); }
    void cleanupTestCase() { F.reset(); }

    void BaseStyleIsCourierNewOnTheWindowBackground_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("style 32") << 32;
        QTest::newRow("style 0, cleared to a copy of it") << 0;
    }
    void BaseStyleIsCourierNewOnTheWindowBackground()
    {
        QFETCH(int, style);
        TScintilla &e = Editor();
        const uptr_t n = static_cast<uptr_t>(style);
        QCOMPARE(StyleFont(e, style), QByteArray("Courier New"));
        QCOMPARE(e.Send(S::SCI_STYLEGETSIZE, n), sptr_t{10});
        QCOMPARE(e.Send(S::SCI_STYLEGETCHARACTERSET, n), sptr_t{1});
        QCOMPARE(e.Send(S::SCI_STYLEGETITALIC, n), sptr_t{0});
        QCOMPARE(e.Send(S::SCI_STYLEGETBOLD, n), sptr_t{0});
        QCOMPARE(e.Send(S::SCI_STYLEGETUNDERLINE, n), sptr_t{0});
        QCOMPARE(e.Send(S::SCI_STYLEGETFORE, n), sptr_t{0x000000});
        QCOMPARE(e.Send(S::SCI_STYLEGETBACK, n), Bgr(QPalette::Base));
    }

    void BaseFontIsFixedPitch()
    {
        // "Courier New" must resolve to a monospaced face (Liberation Mono on Debian).
        TScintilla &e = Editor();
        const sptr_t narrow = e.SendText(S::SCI_TEXTWIDTH, 32, "iiiiiiiiii");
        const sptr_t wide = e.SendText(S::SCI_TEXTWIDTH, 32, "WWWWWWWWWW");
        QVERIFY(narrow > 0);
        QCOMPARE(narrow, wide);
    }

    void EngineHoldsTheDesignValue_data()
    {
        QTest::addColumn<uint>("getter");
        QTest::addColumn<qlonglong>("wParam");
        QTest::addColumn<qlonglong>("expected");
        auto row = [](const char *name, unsigned getter, qlonglong w, qlonglong expected) {
            QTest::newRow(name) << getter << w << expected;
        };
        row("Caret.ForeColor", S::SCI_GETCARETFORE, 0, 0x000000);
        row("Caret.Width", S::SCI_GETCARETWIDTH, 0, 3);
        row("Caret.Period", S::SCI_GETCARETPERIOD, 0, 500);
        row("Caret.LineVisible", S::SCI_GETCARETLINEVISIBLE, 0, 1);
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
        const sptr_t value = Editor().Send(getter, static_cast<uptr_t>(wParam));
        // Masks come back as signed 32-bit integers.
        QCOMPARE(static_cast<quint32>(value), static_cast<quint32>(expected));
    }

    void FoldingIsSetUp()
    {
        TScintilla &e = Editor();
        for (const char *key : {"fold", "fold.compact", "fold.comment", "fold.preprocessor",
                                "fold.at.else", "fold.html", "fold.html.preprocessor"})
            QCOMPARE(Property(e, key), QByteArray("1"));
        QVERIFY(e.Send(S::SCI_GETMODEVENTMASK) & S::SC_MOD_CHANGEFOLD);
    }

    void LooksAreSentInOrderWithTheirColours()
    {
        // One application of the look on a bare editor, recorded message by message.
        TScintilla e;
        TSentLog log(e);
        ApplyAppearance(e);

        // The base style: font, clear, background, clear, then the language on top.
        const unsigned fontMessages[] = {S::SCI_STYLESETFONT,   S::SCI_STYLESETSIZE,
                                         S::SCI_STYLESETCHARACTERSET, S::SCI_STYLESETITALIC,
                                         S::SCI_STYLESETBOLD,   S::SCI_STYLESETUNDERLINE,
                                         S::SCI_STYLESETFORE};
        const sptr_t fontValues[] = {0, 10, 1, 0, 0, 0, 0};
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(log.At(i).Msg, fontMessages[i]);
            QCOMPARE(log.At(i).W, uptr_t{32});
            if (i > 0)
                QCOMPARE(log.At(i).L, fontValues[i]);
        }
        QCOMPARE(log.At(0).Text, QByteArray("Courier New"));
        QCOMPARE(log.At(7).Msg, unsigned(S::SCI_STYLECLEARALL));
        QCOMPARE(log.At(8).Msg, unsigned(S::SCI_STYLESETBACK));
        QCOMPARE(log.At(8).W, uptr_t{32});
        QCOMPARE(log.At(8).L, Bgr(QPalette::Base));
        QCOMPARE(log.At(9).Msg, unsigned(S::SCI_STYLECLEARALL));
        QCOMPARE(log.At(10).Msg, unsigned(S::SCI_SETLEXERLANGUAGE));

        // Colours behind a "use it" flag; a default one goes with flag 0.
        struct TFlagged {
            unsigned Msg;
            uptr_t Flag;
            sptr_t Color;
        };
        const TFlagged flagged[] = {
            {S::SCI_SETSELFORE, 1, Bgr(QPalette::HighlightedText)},
            {S::SCI_SETSELBACK, 1, Bgr(QPalette::Highlight)},
            {S::SCI_SETWHITESPACEFORE, 1, Bgr(0xFFFF00)},
            {S::SCI_SETWHITESPACEBACK, 0, 0},
            {S::SCI_SETHOTSPOTACTIVEFORE, 1, Bgr(0x00FFFF)},
            {S::SCI_SETHOTSPOTACTIVEBACK, 0, 0},
            {S::SCI_SETFOLDMARGINCOLOUR, 1, Bgr(QPalette::Button)},
            {S::SCI_SETFOLDMARGINHICOLOUR, 1, Bgr(0xFFFFFF)},
        };
        for (const TFlagged &f : flagged) {
            const int i = log.IndexOf(f.Msg);
            QVERIFY2(i >= 0, qPrintable(QString::number(f.Msg)));
            QCOMPARE(log.At(i).W, f.Flag);
            QCOMPARE(log.At(i).L, f.Color);
        }
        QCOMPARE(log.At(log.IndexOf(S::SCI_HIDESELECTION)).W, uptr_t{0});
        QCOMPARE(log.At(log.IndexOf(S::SCI_SETFOLDFLAGS)).W, uptr_t{16});

        // The folding set-up, step by step.
        const int fold = log.IndexOf(S::SCI_SETMARGINMASKN, 2);
        QVERIFY(fold > 10);
        QCOMPARE(static_cast<quint32>(log.At(fold).L), 0xFE000000u);
        QCOMPARE(log.At(fold - 9).Msg, unsigned(S::SCI_SETMARGINWIDTHN));
        QCOMPARE(log.At(fold - 9).L, sptr_t{14});
        QCOMPARE(log.At(fold - 8).Msg, unsigned(S::SCI_SETMARGINSENSITIVEN));
        QCOMPARE(log.At(fold - 8).L, sptr_t{1});
        for (int i = fold - 7; i < fold; ++i)
            QCOMPARE(log.At(i).Msg, unsigned(S::SCI_SETPROPERTY));
        QCOMPARE(log.At(fold - 1).Text, QByteArray("1"));
        QCOMPARE(log.At(fold + 1).Msg, unsigned(S::SCI_GETMODEVENTMASK));
        QCOMPARE(log.At(fold + 2).Msg, unsigned(S::SCI_SETMODEVENTMASK));
        QVERIFY(log.At(fold + 2).W & S::SC_MOD_CHANGEFOLD);

        // Fold markers in button face on button shadow; the bookmark in its own colours.
        for (uptr_t marker = 25; marker <= 31; ++marker) {
            QCOMPARE(log.LParam(S::SCI_MARKERSETFORE, marker), Bgr(QPalette::Button));
            QCOMPARE(log.LParam(S::SCI_MARKERSETBACK, marker), Bgr(QPalette::Dark));
        }
        QCOMPARE(log.LParam(S::SCI_MARKERDEFINE, 1), sptr_t{S::SC_MARK_CIRCLE});
        QCOMPARE(log.LParam(S::SCI_MARKERSETFORE, 1), Bgr(0xFF6600));
        QCOMPARE(log.LParam(S::SCI_MARKERSETBACK, 1), Bgr(0x993300));
        QCOMPARE(log.LParam(S::SCI_MARKERSETALPHA, 1), sptr_t{256});

        // Sections in their order, the key map last.
        const int sections[] = {log.IndexOf(S::SCI_SETCARETFORE), log.IndexOf(S::SCI_SETSELFORE),
                                log.IndexOf(S::SCI_SETMARGINWIDTHN, 0), fold,
                                log.IndexOf(S::SCI_SETFOLDFLAGS),
                                log.IndexOf(S::SCI_MARKERDEFINE, 31),
                                log.IndexOf(S::SCI_MARKERSETALPHA), log.IndexOf(S::SCI_SETVIEWWS),
                                log.IndexOf(S::SCI_SETINDENTATIONGUIDES),
                                log.IndexOf(S::SCI_CLEARALLCMDKEYS)};
        for (size_t i = 1; i < std::size(sections); ++i)
            QVERIFY2(sections[i - 1] > 10 && sections[i - 1] < sections[i],
                     qPrintable(QStringLiteral("section %1").arg(i)));
        const int keys = log.IndexOf(S::SCI_CLEARALLCMDKEYS);
        QCOMPARE(static_cast<int>(log.Sent.size()), keys + 1 + 77);
    }

    void KeyMapIsInstalledInTableOrder()
    {
        TScintilla e;
        TSentLog log(e);
        ApplyAppearance(e);
        int i = log.IndexOf(S::SCI_CLEARALLCMDKEYS);
        QVERIFY(i >= 0);
        QCOMPARE(std::size(KeyMap::KeyCommands), size_t{77});
        for (const TSciKeyCommand &binding : KeyMap::KeyCommands) {
            const TSent &sent = log.At(++i);
            QCOMPARE(sent.Msg, unsigned(S::SCI_ASSIGNCMDKEY));
            QCOMPARE(sent.W, uptr_t(binding.Key) + 65536 * uptr_t(binding.Modifiers));
            QCOMPARE(sent.L, sptr_t(binding.Command));
        }
        // Spot checks of the encoding: Ctrl+Shift+Alt+Down, Ctrl+Numpad /.
        QCOMPARE(log.LParam(S::SCI_ASSIGNCMDKEY, 300 + 65536 * 7), sptr_t{S::SCI_PARADOWNEXTEND});
        QCOMPARE(log.LParam(S::SCI_ASSIGNCMDKEY, 312 + 65536 * 2), sptr_t{S::SCI_SETZOOM});
        // No key is bound twice.
        for (size_t a = 0; a < std::size(KeyMap::KeyCommands); ++a)
            for (size_t b = a + 1; b < std::size(KeyMap::KeyCommands); ++b)
                QVERIFY(KeyMap::KeyCommands[a].KeyDefinition() !=
                        KeyMap::KeyCommands[b].KeyDefinition());
    }

    void SystemColoursAreReadWhenSent()
    {
        const QPalette saved = QApplication::palette();
        QPalette palette = saved;
        palette.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
        palette.setColor(QPalette::Button, QColor(0x65, 0x43, 0x21));
        QApplication::setPalette(palette);
        TScintilla e;
        QCOMPARE(e.Send(S::SCI_STYLEGETBACK, 32), sptr_t{0x563412});
        QApplication::setPalette(saved);
        TSentLog log(e);
        ApplyAppearance(e);
        QCOMPARE(e.Send(S::SCI_STYLEGETBACK, 32), Bgr(QPalette::Base));
        QCOMPARE(log.LParam(S::SCI_SETFOLDMARGINCOLOUR, 1), Bgr(QPalette::Button));
    }

    void LineNumberMarginStays32PixelsForHundredThousandLines()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.php"));
        QByteArray bytes;
        for (int i = 1; i <= 100000; ++i)
            bytes += "line " + QByteArray::number(i) + "\r\n";
        WriteFileBytes(path, bytes);
        TWindowFixture f({path});
        TScintilla &e = *f.W().sMain;
        QCOMPARE(e.TextLength(), sptr_t(bytes.size()));
        QCOMPARE(e.Send(S::SCI_GETLINECOUNT), sptr_t{100001});
        f.W().resize(800, 600);
        e.Send(S::SCI_GOTOLINE, 99999);
        f.W().grab();
        QCOMPARE(e.Send(S::SCI_GETMARGINWIDTHN, 0), sptr_t{32});
    }
};

QTEST_MAIN(TestAppearance)
#include "test_appearance.moc"
