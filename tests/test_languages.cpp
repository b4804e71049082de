// SPDX-License-Identifier: GPL-3.0-or-later
// The language definitions and their application, against the real lexers of the engine. The
// expected rows, words and messages are written out here as the design gives them, never read
// from the program's own tables.

#include "TMessageLog.h"
#include "TestSupport.h"

#include "editor/LanguageDefinition.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciLanguageManager.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

#include <map>
#include <set>

using S = QsciScintillaBase;

// These vector types serve as columns of data-driven tests, and QFETCH and addColumn need them
// known to Qt's meta-type system. The macro has to stand at global scope, so it comes before the
// unnamed namespace.
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<uptr_t>)
Q_DECLARE_METATYPE(std::vector<TSent>)

namespace {

// The engine's integer for #RRGGBB: red + 256 * green + 65536 * blue.
long Engine(uint32_t rrggbb)
{
    // Red moves down to the low byte, green stays and blue moves up. 0xFF8000, for instance,
    // becomes 0x0080FF. A grey such as 0x808080 comes out unchanged, so grey rows cannot reveal
    // swapped channels.
    return static_cast<long>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

// The desktop's button face, in the engine's form.
long ButtonFaceNow()
{
    // The mask drops the alpha byte that a QRgb carries on top, since the engine's number has
    // three channels. The palette is read on each call, so an expectation has to be worked out
    // under the same palette the editor saw.
    return Engine(QApplication::palette().color(QPalette::Button).rgb() & 0xFFFFFF);
}

// One style row of the design: style number, foreground, background, bold, italic, EOL filled.
constexpr long Unset = -1;      // "default": the attribute is not sent
constexpr long ButtonFace = -2; // the desktop's button face, read when sent
constexpr bool Yes = true;
constexpr bool No = false;

struct TDesignStyle {
    int Number;
    // Signed and wider than a colour needs, so that the negative markers fit beside the values 0
    // to 0xFFFFFF without clashing with any of them.
    long Fore;
    long Back;
    bool Bold;
    bool Italic;
    bool EOLFilled;
};

long EngineColor(long design)
{
    // Resolves the button face marker but not Unset, which callers must filter out first. Unset
    // would pass through the cast as all ones and come back as white.
    return design == ButtonFace ? ButtonFaceNow() : Engine(static_cast<uint32_t>(design));
}

// The rows keep their columns aligned, as they are read against the design.
// clang-format off
const std::vector<TDesignStyle> NullDesign{
    {33,  0x000080,   ButtonFace, No,  No,  No},
    {34,  0xFFFF00,   Unset,      Yes, No,  No},
    {35,  0xFF0000,   Unset,      Yes, No,  No},
    {36,  0x000000,   0xC0C0C0,   No,  No,  No},
    {37,  0x808080,   Unset,      No,  No,  No},
};

// The order of the rows counts, because the expected messages are generated from top to bottom and
// compared in sequence. Here the lexer's own styles 0 to 16 come first and the predefined styles
// 33 to 37 last.
const std::vector<TDesignStyle> CssDesign{
    {0,   0x0080C0,   Unset,      No,  No,  No},
    {1,   0x008000,   Unset,      No,  No,  No},
    {2,   0x008000,   Unset,      No,  No,  No},
    {3,   0x0080C0,   Unset,      No,  No,  No},
    {4,   0x800000,   Unset,      No,  No,  No},
    {5,   Unset,      Unset,      No,  No,  No},
    {6,   0x000000,   Unset,      No,  No,  No},
    {7,   0x800000,   Unset,      No,  No,  No},
    {8,   0x0080C0,   Unset,      No,  No,  No},
    {9,   0xFF8000,   Unset,      No,  No,  No},
    {10,  0x000080,   Unset,      No,  No,  No},
    {11,  0xFFFFFF,   Unset,      No,  No,  No},
    {12,  0xFFAA44,   Unset,      No,  No,  No},
    {13,  0xB70000,   Unset,      No,  No,  No},
    {14,  0xB70000,   Unset,      No,  No,  No},
    {15,  0x008000,   Unset,      No,  No,  No},
    {16,  0x008000,   Unset,      No,  No,  No},
    {33,  0x000000,   ButtonFace, No,  No,  No},
    {34,  0x000080,   Unset,      Yes, No,  No},
    {35,  0x800000,   Unset,      Yes, No,  No},
    {36,  0x000000,   0xC0C0C0,   No,  No,  No},
    {37,  0x808080,   Unset,      No,  No,  No},
};

// Unlike the CSS rows, these begin with the predefined styles 33 to 37 and then go up from 0.
// Numbers that are skipped, such as 15, 16 and 30, must end up looking like the base style;
// UnlistedStylesKeepTheBaseStyle lists them.
const std::vector<TDesignStyle> PhpDesign{
    {33,  0x000000,   ButtonFace, No,  No,  No},
    {34,  0x000000,   Unset,      Yes, No,  No},
    {35,  0xFF0000,   Unset,      Yes, No,  No},
    {36,  0x000000,   0xC0C0C0,   No,  No,  No},
    {37,  0xC0DCC0,   Unset,      No,  No,  No},
    {0,   0x000000,   Unset,      No,  No,  No},
    {1,   0x008000,   Unset,      No,  No,  No},
    {2,   0x800000,   Unset,      No,  No,  No},
    {3,   0x000080,   Unset,      No,  No,  No},
    {4,   0x800000,   Unset,      No,  No,  No},
    {5,   0x0080C0,   Unset,      No,  No,  No},
    {6,   0xCF1B16,   Unset,      No,  No,  No},
    {7,   0xCF1B16,   Unset,      No,  No,  No},
    {8,   Unset,      Unset,      No,  No,  No},
    {9,   0xFF8000,   Unset,      No,  No,  No},
    {10,  0xA0A0A0,   Unset,      Yes, No,  No},
    {11,  0x008000,   Unset,      No,  No,  No},
    {12,  0x008000,   Unset,      No,  No,  No},
    {13,  0x008000,   Unset,      No,  No,  No},
    {14,  0x000A0A,   Unset,      No,  No,  No},
    {17,  0x0080C0,   Unset,      No,  No,  No},
    {18,  0x000080,   Unset,      No,  No,  No},
    {19,  0x800000,   Unset,      No,  No,  No},
    {20,  0xFF8000,   Unset,      No,  No,  No},
    {21,  0x008000,   Unset,      No,  No,  No},
    {22,  0x008000,   Unset,      Yes, No,  No},
    {23,  0x000080,   Unset,      No,  No,  No},
    {24,  0xDF2020,   Unset,      No,  No,  No},
    {25,  0xDF2020,   Unset,      No,  No,  No},
    {26,  0x800000,   Unset,      No,  No,  No},
    {27,  0x3366FF,   Unset,      No,  No,  No},
    {28,  Unset,      Unset,      No,  No,  No},
    {29,  0x909090,   Unset,      No,  No,  No},
    {31,  0x0000FF,   Unset,      No,  No,  No},
    {40,  0x000080,   Unset,      No,  No,  No},
    {41,  0x000080,   Unset,      Yes, No,  Yes},
    {42,  0xFF8000,   Unset,      No,  No,  Yes},
    {43,  0xFF8000,   Unset,      No,  No,  No},
    {44,  0xFF8000,   Unset,      Yes, No,  Yes},
    {45,  0x0080C0,   Unset,      No,  No,  No},
    {46,  0x000080,   Unset,      No,  No,  No},
    {47,  0x008000,   Unset,      No,  No,  No},
    {48,  0xDD2222,   Unset,      No,  No,  No},
    {49,  0xDD2222,   Unset,      No,  No,  No},
    {50,  Unset,      Unset,      No,  No,  No},
    {51,  0xFFFFFF,   0x202020,   No,  No,  Yes},
    {52,  0x800000,   Unset,      No,  No,  No},
    {71,  Unset,      Unset,      No,  No,  Yes},
    {72,  0x909090,   Unset,      No,  No,  Yes},
    {73,  0xE00000,   Unset,      No,  No,  Yes},
    {74,  0x808000,   Unset,      Yes, No,  Yes},
    {75,  0x00FF00,   Unset,      No,  No,  Yes},
    {76,  Unset,      Unset,      No,  No,  Yes},
    {77,  0xFFFFFF,   0x202020,   No,  No,  Yes},
    {90,  0x808080,   Unset,      No,  No,  No},
    {91,  0x808080,   Unset,      No,  No,  Yes},
    {92,  0x909090,   Unset,      No,  No,  Yes},
    {93,  0xE00000,   Unset,      No,  No,  Yes},
    {94,  0x00FF00,   Unset,      No,  No,  Yes},
    {95,  0x00FF00,   Unset,      No,  No,  Yes},
    {96,  0x808000,   Unset,      Yes, No,  Yes},
    {97,  0x7F0000,   0xEFFFEF,   No,  No,  Yes},
    {98,  0x7F0000,   0xEFFFEF,   No,  No,  Yes},
    {99,  0x0000FF,   0xEFFFEF,   Yes, No,  Yes},
    {100, 0x007F7F,   0xEFFFEF,   Yes, No,  Yes},
    {101, Unset,      0xEFFFEF,   Yes, No,  Yes},
    {102, Unset,      0xEFFFEF,   No,  No,  Yes},
    {104, 0x000080,   Unset,      No,  Yes, No},
    {118, 0x0080C0,   Unset,      No,  No,  Yes},
    {119, 0xCC3333,   Unset,      No,  No,  No},
    {120, 0xCC3333,   Unset,      No,  No,  No},
    {121, 0x008000,   Unset,      No,  No,  No},
    {122, 0x0080C0,   Unset,      No,  No,  No},
    {123, 0x000000,   Unset,      No,  No,  No},
    {124, 0xFF8000,   Unset,      No,  No,  No},
    {125, 0xFF8000,   Unset,      No,  No,  No},
    {126, 0x800000,   Unset,      No,  Yes, No},
    {127, Unset,      Unset,      No,  No,  No},
};

// Every keyword list of the design as the lexer must receive it: the words in stored order,
// one space apart.
struct TDesignWords {
    const char *Language;
    // The keyword set's number, sent as the first argument of SCI_SETKEYWORDS.
    uptr_t Number;
    // Adjacent literals are joined without a separator, so each piece but the last must end in a
    // space. Without it "background-attachment" and "background-position" would fuse into one
    // word.
    const char *Words;
};

// Lists of one language stand in ascending number, the order in which they must be sent. "null"
// has no entry, which is how its expected messages come to contain no keyword list.
const TDesignWords DesignWords[] = {
    {"CSS", 0,
     "color background-color background-image background-repeat background-attachment "
     "background-position background font-family font-style font-variant font-weight "
     "font-size font word-spacing letter-spacing text-decoration vertical-align "
     "text-transform text-align text-indent line-height margin-top margin-right "
     "margin-bottom margin-left margin padding-top padding-right padding-bottom "
     "padding-left padding border-top-width border-right-width border-bottom-width "
     "border-left-width border-width border-top border-right border-bottom border-left "
     "border border-color border-style width height float clear display white-space "
     "list-style-type list-style-image list-style-position list-style "
     "scrollbar-3dlight-color scrollbar-arrow-color scrollbar-base-color "
     "scrollbar-darkshadow-color scrollbar-face-color scrollbar-highlight-color "
     "scrollbar-shadow-color scrollbar-track-color"},
    {"CSS", 1,
     "first-letter first-line link active visited first-child focus hover lang before "
     "after left right first"},
    {"CSS", 2,
     "border-top-color border-right-color border-bottom-color border-left-color "
     "border-color border-top-style border-right-style border-bottom-style "
     "border-left-style border-style top right bottom left position z-index direction "
     "unicode-bidi min-width max-width min-height max-height overflow clip visibility "
     "content quotes counter-reset counter-increment marker-offset size marks "
     "page-break-before page-break-after page-break-inside page orphans widows "
     "font-stretch font-size-adjust unicode-range units-per-em src panose-1 stemv stemh "
     "slope cap-height x-height ascent descent widths bbox definition-src baseline "
     "centerline mathline topline text-shadow caption-side table-layout border-collapse "
     "border-spacing empty-cells speak-header cursor outline outline-width outline-style "
     "outline-color volume speak pause-before pause-after pause cue-before cue-after cue "
     "play-during azimuth elevation speech-rate voice-family pitch pitch-range stress "
     "richness speak-punctuation speak-numeral"},
    {"PHP", 0,
     "a abbr acronym address applet area b base basefont bdo big blockquote body br button "
     "caption center cite code col colgroup dd del dfn dir div dl dt em fieldset font form "
     "frame frameset h1 h2 h3 h4 h5 h6 head hr html i iframe img input ins isindex kbd "
     "label legend li link map menu meta noframes noscript object ol optgroup option p "
     "param pre q s samp script select small span strike strong style sub sup table tbody "
     "td textarea tfoot th thead title tr tt u ul var xml xmlns abbr accept-charset accept "
     "accesskey action align alink alt archive axis background bgcolor border cellpadding "
     "cellspacing char charoff charset checked cite class classid clear codebase codetype "
     "color cols colspan compact content coords data datafld dataformatas datapagesize "
     "datasrc datetime declare defer dir disabled enctype event face for frame frameborder "
     "headers height href hreflang hspace http-equiv id ismap label lang language "
     "leftmargin link longdesc marginwidth marginheight maxlength media method multiple "
     "name nohref noresize noshade nowrap object onblur onchange onclick ondblclick "
     "onfocus onkeydown onkeypress onkeyup onload onmousedown onmousemove onmouseover "
     "onmouseout onmouseup onreset onselect onsubmit onunload profile prompt readonly rel "
     "rev rows rowspan rules scheme scope selected shape size span src standby start style "
     "summary tabindex target text title topmargin type usemap valign value valuetype "
     "version vlink vspace width text password checkbox radio submit reset file hidden "
     "image framespacing scrolling allowtransparency bordercolor"},
    {"PHP", 1,
     "abstract boolean break byte case catch char class const continue debugger default "
     "delete do double else enum export extends final finally float for function goto if "
     "implements import in instanceof int interface long native new package private "
     "protected public return short static super switch synchronized this throw throws "
     "transient try typeof var void volatile while with"},
    {"PHP", 2,
     "and begin case call class continue do each else elseif end erase error event exit "
     "false for function get gosub goto if implement in load loop lset me mid new next not "
     "nothing on or property raiseevent rem resume return rset select set stop sub then to "
     "true unload until wend while with withevents attribute alias as boolean byref byte "
     "byval const compare currency date declare dim double enum explicit friend global "
     "integer let lib long module object option optional preserve private public redim "
     "single static string type variant"},
    {"PHP", 3,
     "and assert break class continue def del elif else except exec finally for from "
     "global if import in is lambda None not or pass print raise return try while yield"},
    {"PHP", 4,
     "and array as bool boolean break case cfunction class const continue declare default "
     "die directory do double echo else elseif empty enddeclare endfor endforeach endif "
     "endswitch endwhile eval exit extends false float for foreach function global if "
     "include include_once int integer isset list new null object old_function or parent "
     "print real require require_once resource return static stdclass string switch true "
     "unset use var while xor abstract catch clone exception final implements interface "
     "php_user_filter private protected public this throw try __class__ __file__ "
     "__function__ __line__ __method__ __sleep __wakeup"},
    {"PHP", 5,
     "ELEMENT DOCTYPE ATTLIST ENTITY NOTATION"},
};
// clang-format on

// The fold family of lexer properties, in the design's order, each "1".
const char *const FoldKeys[] = {
    "fold",         "fold.compact", "fold.comment",          "fold.preprocessor",
    "fold.at.else", "fold.html",    "fold.html.preprocessor"};

// Gives one property message for each fold key, in table order. The order matters because whole
// message sequences are compared.
std::vector<TSent> FoldMessages()
{
    std::vector<TSent> m;
    for (const char *key : FoldKeys)
        m.push_back(Property(key, "1"));
    return m;
}

// Every name other than "PHP" and "CSS" falls through to the rows of "null", so a mistyped
// language is not reported here.
const std::vector<TDesignStyle> &DesignStyles(const QString &language)
{
    if (language == QLatin1String("PHP"))
        return PhpDesign;
    if (language == QLatin1String("CSS"))
        return CssDesign;
    return NullDesign;
}

// Throws for an unknown pair instead of returning an empty list, which could compare equal to a
// list that was never sent.
QByteArray DesignKeywords(const QString &language, uptr_t number)
{
    for (const TDesignWords &list : DesignWords)
        if (language == QLatin1String(list.Language) && list.Number == number)
            return list.Words;
    throw std::logic_error("no such keyword list");
}

// Collects the expected SCI_SETKEYWORDS messages of one language in table order. For "null" the
// loop matches nothing and the result is empty.
std::vector<TSent> DesignKeywordMessages(const QString &language)
{
    std::vector<TSent> m;
    for (const TDesignWords &list : DesignWords)
        if (language == QLatin1String(list.Language))
            m.push_back(Text(S::SCI_SETKEYWORDS, list.Number, list.Words));
    return m;
}

// The style messages of the design rows, in the order of the engine's style attributes. No
// definition sets a character set, font or size, so those are never sent, nor is a default
// colour; every flag goes, underline, case, visibility, changeability and hotspot at the
// values all rows share.
std::vector<TSent> DesignStyleMessages(const std::vector<TDesignStyle> &rows)
{
    std::vector<TSent> m;
    // A row yields eight flag messages plus one for each colour it sets: CSS style 5 sets none and
    // gives eight, style 34 sets a foreground and gives nine, style 36 sets both and gives ten.
    for (const TDesignStyle &row : rows) {
        const uptr_t n = static_cast<uptr_t>(row.Number);
        if (row.Fore != Unset)
            m.push_back(Msg(S::SCI_STYLESETFORE, n, EngineColor(row.Fore)));
        if (row.Back != Unset)
            m.push_back(Msg(S::SCI_STYLESETBACK, n, EngineColor(row.Back)));
        for (const TSent &flag :
             {Msg(S::SCI_STYLESETBOLD, n, row.Bold), Msg(S::SCI_STYLESETITALIC, n, row.Italic),
              Msg(S::SCI_STYLESETUNDERLINE, n, 0), Msg(S::SCI_STYLESETCASE, n, 0),
              Msg(S::SCI_STYLESETVISIBLE, n, 1), Msg(S::SCI_STYLESETCHANGEABLE, n, 1),
              Msg(S::SCI_STYLESETHOTSPOT, n, 0), Msg(S::SCI_STYLESETEOLFILLED, n, row.EOLFilled)})
            m.push_back(flag);
    }
    return m;
}

// Joins partial sequences so that an expectation can be written as a sum in sending order. The
// left operand is taken by value and appended to, which leaves the caller's vector as it was.
std::vector<TSent> operator+(std::vector<TSent> a, const std::vector<TSent> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Looks a definition up by its exact name, case included, and returns a reference into the
// program's table. An unknown name throws, so tests need not check for a missing definition.
const TSciLangItem &Definition(const char *name)
{
    for (const TSciLangItem &item : DesignLanguageList())
        if (QByteArray(item.Name) == name)
            return item;
    throw std::logic_error(std::string("no definition ") + name);
}

// Replaces the whole text. SCI_ADDTEXT is given the length, so the bytes go in as they are and no
// terminator is looked for.
void SetText(TScintilla &editor, const QByteArray &text)
{
    editor.Send(S::SCI_CLEARALL);
    editor.SendText(S::SCI_ADDTEXT, static_cast<uptr_t>(text.size()), text.constData());
}

QByteArray PropertyOf(TScintilla &editor, const char *key)
{
    // The engine writes the value and a terminating zero without being told the size of the
    // buffer, so 256 bytes must be enough for any property read here. Building the result from the
    // raw pointer cuts it at that zero; a property that is not set comes back empty.
    QByteArray value(256, '\0');
    editor.Send(S::SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key),
                reinterpret_cast<sptr_t>(value.data()));
    return QByteArray(value.constData());
}

QByteArray LexerOf(TScintilla &editor)
{
    // Filled in the same way as in PropertyOf(): 64 bytes must hold the lexer's name with its
    // terminator, and the result ends at the first zero.
    QByteArray name(64, '\0');
    editor.Send(S::SCI_GETLEXERLANGUAGE, 0, reinterpret_cast<sptr_t>(name.data()));
    return QByteArray(name.constData());
}

QByteArray FontOf(TScintilla &editor, int style)
{
    QByteArray font(256, '\0');
    editor.Send(S::SCI_STYLEGETFONT, static_cast<uptr_t>(style),
                reinterpret_cast<sptr_t>(font.data()));
    return QByteArray(font.constData());
}

// Every attribute a style has, in one comparable list.
QList<QVariant> Attributes(TScintilla &editor, int style)
{
    const uptr_t n = static_cast<uptr_t>(style);
    // The order is relied on elsewhere: ListedStylesTakeTheirRows replaces entries by index, 0 for
    // the foreground, 1 for the background, 3 for bold, 4 for italic and 6 for EOL filling. A new
    // attribute must not shift these. The font name is appended last, as the one entry that is not
    // a number.
    QList<QVariant> a;
    for (unsigned msg :
         {S::SCI_STYLEGETFORE, S::SCI_STYLEGETBACK, S::SCI_STYLEGETSIZE, S::SCI_STYLEGETBOLD,
          S::SCI_STYLEGETITALIC, S::SCI_STYLEGETUNDERLINE, S::SCI_STYLEGETEOLFILLED,
          S::SCI_STYLEGETCASE, S::SCI_STYLEGETVISIBLE, S::SCI_STYLEGETCHANGEABLE,
          S::SCI_STYLEGETHOTSPOT, S::SCI_STYLEGETCHARACTERSET})
        a << QVariant::fromValue(static_cast<qlonglong>(editor.Send(msg, n)));
    a << QString::fromLatin1(FontOf(editor, style));
    return a;
}

// Both ends are included: Range(33, 37) gives five numbers. If last is below first the result is
// empty.
std::vector<int> Range(int first, int last)
{
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

} // namespace

// The tests check the definitions at three stages: the program's table itself, the messages a
// selection sends to the engine, and what the engine then answers about styles, properties and
// fold levels. Expectations come from the design tables above, turned into messages or attribute
// lists by the helpers. Where messages are checked, a log is attached after the preparation, so
// that it holds just the step under test. Each test that needs an editor makes its own, so they
// share no engine state.
class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void TableHoldsTheThreeDefinitionsInOrder()
    {
        const std::vector<TSciLangItem> &list = DesignLanguageList();
        QCOMPARE(list.size(), size_t{3});
        QCOMPARE(QByteArray(list[0].Name), QByteArray("null"));
        QCOMPARE(QByteArray(list[0].Lexer), QByteArray("null"));
        // The number of style bits limits the styles a lexer can put on text. Five bits reach
        // style 31, enough for the CSS styles up to 16; the hypertext lexer goes up to 127 and
        // needs seven.
        QCOMPARE(list[0].NumStyleBits, 5);
        QCOMPARE(QByteArray(list[1].Name), QByteArray("CSS"));
        QCOMPARE(QByteArray(list[1].Lexer), QByteArray("css"));
        QCOMPARE(list[1].NumStyleBits, 5);
        QCOMPARE(QByteArray(list[2].Name), QByteArray("PHP"));
        QCOMPARE(QByteArray(list[2].Lexer), QByteArray("hypertext"));
        QCOMPARE(list[2].NumStyleBits, 7);
        TScintilla editor;
        // Compares addresses, not contents: the manager must hand out this very table and not a
        // copy.
        QCOMPARE(&editor.LanguageManager().LanguageList(), &list);
        // Lookup is case-sensitive, so "php" finds nothing although "PHP" exists.
        QVERIFY(editor.LanguageManager().Find(QStringLiteral("php")) == nullptr);
    }

    // Nothing is selected here, so these values show that a new editor has already applied the
    // "null" definition by itself, with lexer, styles and folding properties.
    void NewEditorShowsPlainText()
    {
        TScintilla editor;
        QCOMPARE(editor.SelectedLanguage(), QStringLiteral("null"));
        QCOMPARE(editor.Send(S::SCI_GETLEXER), sptr_t{S::SCLEX_NULL});
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 33), Engine(0x000080));
        QCOMPARE(editor.Send(S::SCI_STYLEGETBOLD, 34), sptr_t{1});
        QCOMPARE(PropertyOf(editor, "fold"), QByteArray("1"));
    }

    void StyleRowsStandInTableOrder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::vector<int>>("numbers");
        QTest::newRow("null") << "null" << Range(33, 37);
        std::vector<int> css = Range(0, 16);
        for (int n : Range(33, 37))
            css.push_back(n);
        QTest::newRow("CSS") << "CSS" << css;
        std::vector<int> php = Range(33, 37);
        // The inner {31} and {104} are vectors with a single element, not vectors of that length.
        // Together with the five numbers at the front the parts make 78 rows, and the gaps between
        // the ranges are the styles the definition leaves out.
        for (const std::vector<int> &part : {Range(0, 14),
                                             Range(17, 29),
                                             {31},
                                             Range(40, 52),
                                             Range(71, 77),
                                             Range(90, 102),
                                             {104},
                                             Range(118, 127)})
            php.insert(php.end(), part.begin(), part.end());
        QTest::newRow("PHP") << "PHP" << php;
    }

    void StyleRowsStandInTableOrder()
    {
        QFETCH(QString, language);
        QFETCH(std::vector<int>, numbers);
        const TSciLangItem &item = Definition(language.toLatin1().constData());
        // The numbers are gathered in table order and compared as a list, so a missing, extra,
        // repeated or misplaced row fails alike.
        std::vector<int> actual;
        for (const TSciStyle &style : item.Styles) {
            actual.push_back(style.StyleNumber);
            // The definitions set colours, bold, italic and EOL filling only: the font, size
            // and character set are the base style's.
            QCOMPARE(QByteArray(style.FontName), QByteArray());
            // Zero for the size and -1 for the character set stand for "not set", like the empty
            // font name. The remaining values are those DesignStyleMessages() expects to be sent
            // for every row.
            QCOMPARE(style.FontSize, 0);
            QCOMPARE(style.CharSet, -1);
            QCOMPARE(style.CharCase, 0);
            QVERIFY(!style.Underline);
            QVERIFY(style.Visible);
            QVERIFY(style.Changeable);
            QVERIFY(!style.Hotspot);
        }
        QCOMPARE(actual, numbers);
    }

    void StyleRowsCarryTheirValues()
    {
        // Finds a row by its style number and not by its position, which differs between
        // definitions: style 33 is the first row of PHP but comes after 17 others in CSS. The
        // explicit return type keeps it a reference into the table.
        const auto row = [](const char *language, int number) -> const TSciStyle & {
            for (const TSciStyle &style : Definition(language).Styles)
                if (style.StyleNumber == number)
                    return style;
            throw std::logic_error("no such style row");
        };
        // The colour a row sets; a row that sets none fails the test.
        const auto colourOf = [](const std::optional<TSciColor> &colour) {
            if (!colour)
                throw std::logic_error("the row sets no such colour");
            return *colour;
        };
        const TSciStyle &lineNumbers = row("null", 33);
        QCOMPARE(QByteArray(lineNumbers.Name), QByteArray("LineNumbers"));
        // The table stores colours as red, green, blue in the design's notation, so they are
        // compared directly. Engine() is needed only for values that the engine returns.
        QCOMPARE(colourOf(lineNumbers.ForeColor).Rgb, 0x000080u);
        // The background is checked by its role, since the colour behind it depends on the desktop
        // and is not fixed in the table.
        QVERIFY(colourOf(lineNumbers.BackColor).Role == TSysColor::ButtonFace);
        QVERIFY(colourOf(row("CSS", 33).BackColor).Role == TSysColor::ButtonFace);
        QVERIFY(colourOf(row("PHP", 33).BackColor).Role == TSysColor::ButtonFace);

        const TSciStyle &op = row("CSS", 5);
        // Both colours are absent here, which is not the same as black: an absent colour sends no
        // message and the base style shows through.
        QVERIFY(!op.ForeColor && !op.BackColor);
        const TSciStyle &pyDef = row("PHP", 101);
        QCOMPARE(QByteArray(pyDef.Name), QByteArray("Python function or method name definition"));
        QVERIFY(!pyDef.ForeColor);
        QCOMPARE(colourOf(pyDef.BackColor).Rgb, 0xEFFFEFu);
        QVERIFY(pyDef.Bold && !pyDef.Italic && pyDef.EOLFilled);
        const TSciStyle &jsEol = row("PHP", 51);
        QCOMPARE(colourOf(jsEol.ForeColor).Rgb, 0xFFFFFFu);
        QCOMPARE(colourOf(jsEol.BackColor).Rgb, 0x202020u);
        QVERIFY(jsEol.EOLFilled && !jsEol.Bold);
        const TSciStyle &phpVar = row("PHP", 126);
        QCOMPARE(QByteArray(phpVar.Name), QByteArray("PHP Variable in double quoted string"));
        QCOMPARE(colourOf(phpVar.ForeColor).Rgb, 0x800000u);
        QVERIFY(phpVar.Italic && !phpVar.Bold && !phpVar.EOLFilled);
        QCOMPARE(colourOf(row("PHP", 14).ForeColor).Rgb, 0x000A0Au);
        QCOMPARE(QByteArray(row("PHP", 21).Name), QByteArray("SGML tags <! ... >"));
        QCOMPARE(colourOf(row("CSS", 12).ForeColor).Rgb, 0xFFAA44u);
    }

    void KeywordListsHaveEveryWord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        // Positions count from zero, so each row's last check names position count - 1: 60 for a
        // list of 61 words. This pins down both ends of the list and a place between them.
        QTest::addColumn<QStringList>("spotChecks"); // "position:word"

        QTest::newRow("CSS 0") << "CSS" << 0 << 0 << "Keywords" << 61
                               << QStringList{"0:color", "30:padding", "60:scrollbar-track-color"};
        QTest::newRow("CSS 1") << "CSS" << 1 << 1 << "Pseudo Classes" << 14
                               << QStringList{"0:first-letter", "7:hover", "13:first"};
        QTest::newRow("CSS 2") << "CSS" << 2 << 2 << "CSS2 Keywords" << 89
                               << QStringList{"0:border-top-color", "44:stemv", "88:speak-numeral"};
        // "abbr" and "text" are each checked at two positions, because the list names them once as
        // a tag or input type and once more elsewhere. Removing a repeat would move all the words
        // behind it.
        QTest::newRow("PHP 0") << "PHP" << 0 << 0 << "HyperText" << 230
                               << QStringList{"0:a",      "1:abbr",   "93:abbr",        "115:clear",
                                              "205:text", "217:text", "229:bordercolor"};
        QTest::newRow("PHP 1") << "PHP" << 1 << 1 << "JavaScript" << 56
                               << QStringList{"0:abstract", "28:in", "55:with"};
        QTest::newRow("PHP 2") << "PHP" << 2 << 2 << "VBScript" << 89
                               << QStringList{"0:and", "44:sub", "88:variant"};
        QTest::newRow("PHP 3") << "PHP" << 3 << 3 << "Python" << 30
                               << QStringList{"0:and", "15:if", "29:yield"};
        QTest::newRow("PHP 4") << "PHP" << 4 << 4 << "PHP" << 86
                               << QStringList{"0:and", "43:new", "85:__wakeup"};
        QTest::newRow("PHP 5") << "PHP" << 5 << 5 << "DTD Keywords" << 5
                               << QStringList{"0:ELEMENT", "2:ATTLIST", "4:NOTATION"};
    }

    void KeywordListsHaveEveryWord()
    {
        QFETCH(QString, language);
        QFETCH(int, index);
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(int, count);
        QFETCH(QStringList, spotChecks);
        // at() throws if the definition has fewer lists than the row expects, where plain indexing
        // would read beyond the vector.
        const TSciKeywords &list =
            Definition(language.toLatin1().constData()).Keywords.at(static_cast<size_t>(index));
        QCOMPARE(list.KeywordListNumber, number);
        QCOMPARE(QString::fromLatin1(list.Name), name);
        QCOMPARE(static_cast<int>(list.Keywords.size()), count);
        for (const QString &check : spotChecks) {
            // The check splits at the first colon: "30:padding" gives position 30 and the word
            // "padding".
            const int position = check.section(QLatin1Char(':'), 0, 0).toInt();
            QCOMPARE(QString::fromLatin1(list.Keywords.at(static_cast<size_t>(position))),
                     check.section(QLatin1Char(':'), 1));
        }

        // What reaches the lexer is the same words, one space apart, none merged or dropped.
        TScintilla editor;
        // The log is attached after the editor exists, so the messages sent while it was being
        // constructed are not in it.
        TMessageLog rec(editor);
        editor.SetSelectedLanguage(language);
        QByteArray sent;
        for (const TSent &s : rec.Of(S::SCI_SETKEYWORDS))
            if (s.W == static_cast<uptr_t>(number))
                sent = s.Text;
        // Two merged words would make this one too small and a doubled space one too large. If no
        // list was sent, splitting the empty text still gives one part, which is below every
        // expected count.
        QCOMPARE(sent.split(' ').size(), count);
        QVERIFY(!sent.contains("  "));
        QCOMPARE(sent, DesignKeywords(language, static_cast<uptr_t>(number)));
    }

    void HyperTextListKeepsItsDuplicates()
    {
        const TSciKeywords &list = Definition("PHP").Keywords.at(0);
        std::map<QByteArray, int> seen;
        // The words are plain char pointers. Wrapping each in a QByteArray makes the map compare
        // letters; pointer keys could count equal words separately.
        for (const char *word : list.Keywords)
            ++seen[QByteArray(word)];
        std::set<QByteArray> twice;
        for (const auto &[word, n] : seen) {
            QVERIFY2(n <= 2, word.constData());
            if (n == 2)
                twice.insert(word);
        }
        const std::set<QByteArray> expected{"abbr",   "cite", "dir",   "frame", "label", "link",
                                            "object", "span", "style", "title", "text"};
        QCOMPARE(twice, expected);
        // The list has 230 words, and the eleven that appear twice leave 230 - 11 = 219 different
        // ones.
        QCOMPARE(seen.size(), size_t{219});
    }

    void ApplicationSendsTheDefinitionInOrder_data()
    {
        QTest::addColumn<QString>("language");
        // The language selected before logging starts. It leaves another lexer, keyword lists and
        // styles in the engine, so that the sequence is tested as a change and not only from a
        // fresh state.
        QTest::addColumn<QString>("before");
        // Up to the keyword lists: the lexer, its properties (folding again for every new
        // lexer, as the engine drops lexer properties with the lexer), a clean slate.
        QTest::addColumn<std::vector<TSent>>("lexer");
        // SCI_STYLECLEARALL copies the base style over all the others, so it has to come before
        // the style rows are sent; afterwards it would wipe them out.
        const std::vector<TSent> plain =
            std::vector<TSent>{Text(S::SCI_SETLEXERLANGUAGE, 0, "null")} + FoldMessages() +
            std::vector<TSent>{Msg(S::SCI_CLEARDOCUMENTSTYLE), Msg(S::SCI_SETSTYLEBITS, 5),
                               Msg(S::SCI_STYLECLEARALL)};
        const std::vector<TSent> css =
            std::vector<TSent>{Text(S::SCI_SETLEXERLANGUAGE, 0, "css")} + FoldMessages() +
            std::vector<TSent>{Msg(S::SCI_CLEARDOCUMENTSTYLE), Msg(S::SCI_SETSTYLEBITS, 5),
                               Msg(S::SCI_STYLECLEARALL)};
        // PHP differs from the other two by the hypertext lexer, one property after the fold
        // family that makes tag names match in either case, and seven style bits instead of five.
        const std::vector<TSent> php =
            std::vector<TSent>{Text(S::SCI_SETLEXERLANGUAGE, 0, "hypertext")} + FoldMessages() +
            std::vector<TSent>{Property("html.tags.case.sensitive", "0"),
                               Msg(S::SCI_CLEARDOCUMENTSTYLE), Msg(S::SCI_SETSTYLEBITS, 7),
                               Msg(S::SCI_STYLECLEARALL)};
        QTest::newRow("null") << "null"
                              << "PHP" << plain;
        QTest::newRow("CSS after PHP") << "CSS"
                                       << "PHP" << css;
        QTest::newRow("PHP") << "PHP"
                             << "null" << php;
        // Selecting the selected name again runs the whole application again.
        QTest::newRow("PHP again") << "PHP"
                                   << "PHP" << php;
    }

    void ApplicationSendsTheDefinitionInOrder()
    {
        QFETCH(QString, language);
        QFETCH(QString, before);
        QFETCH(std::vector<TSent>, lexer);
        TScintilla editor;
        // Fold repair answers the new fold headers with messages of its own.
        editor.Behaviours().Folding = false;
        SetText(editor, "<?php echo 1; ?>\n<body>\n");
        editor.SetSelectedLanguage(before);
        // The colouring caused by the earlier language is finished before the log is attached; any
        // part still pending could otherwise send its messages into the recorded sequence.
        QVERIFY(FinishColouring(editor));
        const sptr_t mask = editor.Send(S::SCI_GETMODEVENTMASK);
        TMessageLog rec(editor);
        editor.SetSelectedLanguage(language);
        QCOMPARE(editor.SelectedLanguage(), language);
        QVERIFY(FinishColouring(editor));

        // The editor may quieten notifications around the colouring and asks where the
        // colouring stands: its own bookkeeping, not part of the definition, and it leaves the
        // notifications as it found them.
        const std::set<unsigned> bookkeeping{
            S::SCI_GETMODEVENTMASK,  S::SCI_SETMODEVENTMASK,   S::SCI_CONTRACTEDFOLDNEXT,
            S::SCI_GETDOCPOINTER,    S::SCI_GETLENGTH,         S::SCI_GETENDSTYLED,
            S::SCI_LINEFROMPOSITION, S::SCI_POSITIONFROMLINE,  S::SCI_GETFIRSTVISIBLELINE,
            S::SCI_LINESONSCREEN,    S::SCI_DOCLINEFROMVISIBLE};
        std::vector<TSent> sent;
        // The filter goes by message number alone and keeps the order of the rest, so messages
        // that are missing, extra or out of order still show up in the comparison.
        for (const TSent &m : rec.Sent)
            if (!bookkeeping.count(m.Msg))
                sent.push_back(m);
        QCOMPARE(editor.Send(S::SCI_GETMODEVENTMASK), mask);
        // Makes sure the equality above means something: fold changes were being reported before
        // the selection, so a mask left quietened would have differed.
        QVERIFY(mask & S::SC_MOD_CHANGEFOLD);

        // The sequence ends with two colouring requests. The first covers the empty range 0 to 0
        // and restarts the colouring; the second runs from 0 to -1, which the engine takes as the
        // end of the document.
        const std::vector<TSent> expected =
            lexer + DesignKeywordMessages(language) + DesignStyleMessages(DesignStyles(language)) +
            std::vector<TSent>{Msg(S::SCI_COLOURISE, 0, 0), Msg(S::SCI_COLOURISE, 0, -1)};
        const QString difference = Difference(sent, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // And the engine holds what it was told.
        QCOMPARE(LexerOf(editor), lexer.front().Text);
        for (const TSent &property : lexer)
            if (property.Msg == S::SCI_SETPROPERTY)
                QCOMPARE(PropertyOf(editor, property.Key.constData()), property.Text);
    }

    void KeywordSetsAreSentOnlyForTheListsADefinitionHas_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::vector<uptr_t>>("sets");
        QTest::newRow("CSS after PHP") << "CSS" << std::vector<uptr_t>{0, 1, 2};
        // Coming from PHP with its six lists, "null" must send no keyword message at all, not even
        // an empty one to clear a set.
        QTest::newRow("null after PHP") << "null" << std::vector<uptr_t>{};
        QTest::newRow("PHP after PHP") << "PHP" << std::vector<uptr_t>{0, 1, 2, 3, 4, 5};
    }

    void KeywordSetsAreSentOnlyForTheListsADefinitionHas()
    {
        QFETCH(QString, language);
        QFETCH(std::vector<uptr_t>, sets);
        TScintilla editor;
        // PHP is applied before the log exists, so the numbers recorded belong to the second
        // selection alone. In the PHP row this also shows that reselecting sends all six lists
        // again.
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        TMessageLog rec(editor);
        editor.SetSelectedLanguage(language);
        std::vector<uptr_t> sent;
        for (const TSent &s : rec.Of(S::SCI_SETKEYWORDS))
            sent.push_back(s.W);
        QCOMPARE(sent, sets);
    }

    void StyleMessagesSkipWhatARowLeavesUnset()
    {
        // "Operator" leaves both colours to the base style, "Ok Braces" its background; the
        // Python function row sets a background without a foreground.
        TScintilla editor;
        TMessageLog rec(editor);
        // Captures the log by reference, so each call looks at what has been recorded up to then.
        const auto of = [&rec](uptr_t style) {
            const std::set<unsigned> styleMessages{
                S::SCI_STYLESETCHARACTERSET, S::SCI_STYLESETFONT,       S::SCI_STYLESETSIZE,
                S::SCI_STYLESETFORE,         S::SCI_STYLESETBACK,       S::SCI_STYLESETBOLD,
                S::SCI_STYLESETITALIC,       S::SCI_STYLESETUNDERLINE,  S::SCI_STYLESETCASE,
                S::SCI_STYLESETVISIBLE,      S::SCI_STYLESETCHANGEABLE, S::SCI_STYLESETHOTSPOT,
                S::SCI_STYLESETEOLFILLED};
            std::vector<TSent> sent;
            for (const TSent &s : rec.Sent)
                if (styleMessages.count(s.Msg) && s.W == style)
                    sent.push_back(s);
            return sent;
        };
        const auto flags = [](uptr_t n, bool bold, bool eolFilled) {
            return std::vector<TSent>{
                Msg(S::SCI_STYLESETBOLD, n, bold),   Msg(S::SCI_STYLESETITALIC, n, 0),
                Msg(S::SCI_STYLESETUNDERLINE, n, 0), Msg(S::SCI_STYLESETCASE, n, 0),
                Msg(S::SCI_STYLESETVISIBLE, n, 1),   Msg(S::SCI_STYLESETCHANGEABLE, n, 1),
                Msg(S::SCI_STYLESETHOTSPOT, n, 0),   Msg(S::SCI_STYLESETEOLFILLED, n, eolFilled)};
        };
        // Puts a colour message in front of the flags, the place where it must be sent. The vector
        // is taken by value, so inserting does not touch the caller's.
        const auto after = [](const TSent &first, std::vector<TSent> rest) {
            rest.insert(rest.begin(), first);
            return rest;
        };

        editor.SetSelectedLanguage(QStringLiteral("CSS"));
        QString difference = Difference(of(5), flags(5, false, false));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = Difference(
            of(34), after(Msg(S::SCI_STYLESETFORE, 34, Engine(0x000080)), flags(34, true, false)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // Emptying the log limits the checks that follow to the PHP application, including the
        // last three, which expect no font, size or character set message from any of its rows.
        rec.Sent.clear();
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        difference = Difference(of(101), after(Msg(S::SCI_STYLESETBACK, 101, Engine(0xEFFFEF)),
                                               flags(101, true, true)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(rec.Of(S::SCI_STYLESETFONT).empty());
        QVERIFY(rec.Of(S::SCI_STYLESETSIZE).empty());
        QVERIFY(rec.Of(S::SCI_STYLESETCHARACTERSET).empty());
    }

    void ButtonFaceIsReadFromTheDesktopWhenSent()
    {
        TScintilla editor;
        const QPalette saved = QApplication::palette();
        QPalette palette = saved;
        palette.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
        QApplication::setPalette(palette);
        editor.SetSelectedLanguage(QStringLiteral("null"));
        // The saved palette is put back before anything is compared. A failed QCOMPARE returns
        // from the function at once and would otherwise leave the changed palette to the tests
        // that follow.
        QApplication::setPalette(saved);
        // The expected value has red in the low byte, 0x563412. It comes from the palette in force
        // during the selection, although the desktop's palette has been restored since.
        QCOMPARE(editor.Send(S::SCI_STYLEGETBACK, 33), long{0x12 | 0x34 << 8 | 0x56 << 16});
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 33), Engine(0x000080));
    }

    void TagNamesAreKnownInEitherCase()
    {
        TScintilla editor;
        const QByteArray text = "<BODY></BODY><body><Body>";
        SetText(editor, text);
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(editor));
        // These are the first and last letters of the four tag names: "BODY" fills positions 1 to
        // 4, its closing tag 8 to 11, and the other two 14 to 17 and 20 to 23. Style 1 is the
        // lexer's style for a known tag.
        for (int pos : {1, 4, 8, 11, 14, 17, 20, 23})
            QVERIFY2(editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos)) == 1,
                     qPrintable(QStringLiteral("position %1").arg(pos)));
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 1), Engine(0x008000));
        // A name that is no tag stays unknown.
        SetText(editor, "<bodyx>");
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(editor));
        // Style 2 marks an unknown tag. It shows that the matches above came from the keyword list
        // and that not every name in angle brackets gets style 1.
        QCOMPARE(editor.Send(S::SCI_GETSTYLEAT, 1), sptr_t{2});
    }

    void NullShowsEveryCharacterInTheBaseStyle()
    {
        TScintilla editor;
        const QByteArray text = "<?php echo 'x'; /* c */ ?>\n<body class=\"a\">&amp;</body>\n";
        SetText(editor, text);
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(editor));
        // Confirms that PHP really coloured the text. Without this the zeros expected below could
        // come from a text that had never been styled.
        QVERIFY(editor.Send(S::SCI_GETSTYLEAT, 1) != 0);
        editor.SetSelectedLanguage(QStringLiteral("null"));
        QVERIFY(FinishColouring(editor));
        QCOMPARE(editor.Send(S::SCI_GETLEXER), sptr_t{S::SCLEX_NULL});
        for (int pos = 0; pos < text.size(); ++pos)
            QCOMPARE(editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos)), sptr_t{0});
        // The definition has no row for style 0, so after the clearing it must equal the base
        // style in every attribute. Plain text therefore looks like the base style although its
        // number is 0.
        QCOMPARE(Attributes(editor, 0), Attributes(editor, S::STYLE_DEFAULT));
        // The predefined styles the definition gives.
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 33), Engine(0x000080));
        QCOMPARE(editor.Send(S::SCI_STYLEGETBACK, 33), ButtonFaceNow());
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 34), Engine(0xFFFF00));
        QCOMPARE(editor.Send(S::SCI_STYLEGETBOLD, 34), sptr_t{1});
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 35), Engine(0xFF0000));
        QCOMPARE(editor.Send(S::SCI_STYLEGETBOLD, 35), sptr_t{1});
        QCOMPARE(editor.Send(S::SCI_STYLEGETBACK, 36), Engine(0xC0C0C0));
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 37), Engine(0x808080));
    }

    void UnlistedStylesKeepTheBaseStyle_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::vector<int>>("unlisted");
        // These are the gaps between the PHP rows. Style 32 is not among them, as it is the base
        // style the others are compared with.
        std::vector<int> php{15, 16, 30};
        for (int n : Range(53, 70))
            php.push_back(n);
        for (const std::vector<int> &part : {Range(78, 89), {103}, Range(105, 117)})
            php.insert(php.end(), part.begin(), part.end());
        QTest::newRow("PHP") << "PHP" << php;
        QTest::newRow("CSS") << "CSS" << Range(17, 31);
        // Nothing below 32 has a row in "null", so the whole range a lexer with five style bits
        // can use must match the base style.
        QTest::newRow("null") << "null" << Range(0, 31);
    }

    void UnlistedStylesKeepTheBaseStyle()
    {
        QFETCH(QString, language);
        QFETCH(std::vector<int>, unlisted);
        TScintilla editor;
        // A base style unlike any definition's, and every other style dressed otherwise, so
        // that only the clearing can make them equal.
        editor.Send(S::SCI_STYLESETFORE, S::STYLE_DEFAULT, Engine(0x102030));
        editor.Send(S::SCI_STYLESETBACK, S::STYLE_DEFAULT, Engine(0xF0E0D0));
        editor.Send(S::SCI_STYLESETITALIC, S::STYLE_DEFAULT, 1);
        for (int n = 0; n < 128; ++n) {
            // Skipping the base style keeps the unusual values just given to it; the loop would
            // otherwise overwrite them, and both sides would start out with the same look.
            if (n == S::STYLE_DEFAULT)
                continue;
            editor.Send(S::SCI_STYLESETFORE, static_cast<uptr_t>(n), Engine(0xABCDEF));
            editor.Send(S::SCI_STYLESETBOLD, static_cast<uptr_t>(n), 1);
            editor.Send(S::SCI_STYLESETEOLFILLED, static_cast<uptr_t>(n), 1);
        }
        editor.SetSelectedLanguage(language);
        // Read after the selection, so this alone would not notice a base style changed by the
        // definition. The last check closes that gap by comparing with the background set above.
        const QList<QVariant> base = Attributes(editor, S::STYLE_DEFAULT);
        for (int n : unlisted)
            QVERIFY2(Attributes(editor, n) == base, qPrintable(QStringLiteral("style %1").arg(n)));
        // A listed style keeps the base's font and background unless its row sets them.
        QCOMPARE(FontOf(editor, 34), FontOf(editor, S::STYLE_DEFAULT));
        // Style 34 sets a foreground but no background in all three definitions, so the background
        // it shows must have come from the base style.
        QCOMPARE(editor.Send(S::SCI_STYLEGETBACK, 34), Engine(0xF0E0D0));
    }

    void ListedStylesTakeTheirRows_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("null") << "null";
        QTest::newRow("CSS") << "CSS";
        QTest::newRow("PHP") << "PHP";
    }

    void ListedStylesTakeTheirRows()
    {
        QFETCH(QString, language);
        TScintilla editor;
        editor.SetSelectedLanguage(language);
        const QList<QVariant> base = Attributes(editor, S::STYLE_DEFAULT);
        for (const TDesignStyle &row : DesignStyles(language)) {
            // The base style's attributes, with what the row sets in their place.
            QList<QVariant> expected = base;
            if (row.Fore != Unset)
                expected[0] = static_cast<qlonglong>(EngineColor(row.Fore));
            if (row.Back != Unset)
                expected[1] = static_cast<qlonglong>(EngineColor(row.Back));
            // The three flags are replaced without a condition, since every row states them. A No
            // in the row must win over whatever the base style has.
            expected[3] = qlonglong{row.Bold};
            expected[4] = qlonglong{row.Italic};
            expected[6] = qlonglong{row.EOLFilled};
            QVERIFY2(Attributes(editor, row.Number) == expected,
                     qPrintable(QStringLiteral("style %1").arg(row.Number)));
        }
    }

    void FoldingWorksUnderEveryDefinition_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("folds");
        // Braces give no fold header here although the fold properties are set: the null lexer
        // computes no folds. The properties alone are not enough, and this row separates them from
        // their effect.
        QTest::newRow("null") << "null" << QByteArray("a {\n b;\n}\n") << false;
        QTest::newRow("CSS") << "CSS" << QByteArray("a {\n color: red;\n}\n") << true;
        QTest::newRow("PHP") << "PHP" << QByteArray("<div>\n<p>x</p>\n</div>\n") << true;
    }

    void FoldingWorksUnderEveryDefinition()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, text);
        QFETCH(bool, folds);
        TScintilla editor;
        // In the editor's first document and in a fresh one, each after other lexers: every
        // lexer the engine makes starts without properties of its own.
        const sptr_t first = editor.Send(S::SCI_GETDOCPOINTER);
        // Changing the document pointer releases the document being left. The extra reference
        // keeps the first one alive while the editor shows the second, and the second comes from
        // SCI_CREATEDOCUMENT with a reference held by the caller.
        editor.Send(S::SCI_ADDREFDOCUMENT, 0, first);
        const sptr_t second = editor.Send(S::SCI_CREATEDOCUMENT);
        for (sptr_t doc : {first, second}) {
            editor.Send(S::SCI_SETDOCPOINTER, 0, doc);
            // Passing through all three definitions replaces the lexer several times, so the
            // properties must have been sent again with the last selection to be in effect.
            for (const char *other : {"PHP", "CSS", "null"})
                editor.SetSelectedLanguage(QString::fromLatin1(other));
            SetText(editor, text);
            editor.SetSelectedLanguage(language);
            QVERIFY(FinishColouring(editor));
            // SCI_GETPROPERTY answers from the document's own record, which a new lexer does
            // not take over: the fold levels show what the lexer itself was told.
            for (const char *key : FoldKeys)
                QCOMPARE(PropertyOf(editor, key), QByteArray("1"));
            const bool header = editor.Send(S::SCI_GETFOLDLEVEL, 0) & S::SC_FOLDLEVELHEADERFLAG;
            QCOMPARE(header, folds);
            // The line behind a header lies one level deeper than the base. The mask removes the
            // flag bits first, which would otherwise be part of the number compared.
            if (folds)
                QCOMPARE(editor.Send(S::SCI_GETFOLDLEVEL, 1) & S::SC_FOLDLEVELNUMBERMASK,
                         sptr_t{S::SC_FOLDLEVELBASE + 1});
        }
        // The editor returns to its own document first, which drops its hold on the second. After
        // that the two references held by this test are given back, one for each document.
        editor.Send(S::SCI_SETDOCPOINTER, 0, first);
        editor.Send(S::SCI_RELEASEDOCUMENT, 0, first);
        editor.Send(S::SCI_RELEASEDOCUMENT, 0, second);
    }

    void ApplicationWaitsForTheDesignValues()
    {
        TScintilla editor;
        SetText(editor, "<body>\n");
        TMessageLog rec(editor);
        // Between BeginUpdate() and EndUpdate() a selection is noted but sends nothing. Of the two
        // made here the later one counts: a single lexer message follows, for PHP, and CSS never
        // reaches the engine.
        editor.LanguageManager().BeginUpdate();
        editor.SetSelectedLanguage(QStringLiteral("CSS"));
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(rec.Sent.empty());
        editor.LanguageManager().EndUpdate();
        QCOMPARE(rec.Of(S::SCI_SETLEXERLANGUAGE).size(), size_t{1});
        QCOMPARE(rec.Of(S::SCI_SETLEXERLANGUAGE)[0].Text, QByteArray("hypertext"));
        QVERIFY(FinishColouring(editor));
        // One application: the colouring restarted once, and the text coloured in one go.
        QCOMPARE(rec.Of(S::SCI_COLOURISE).size(), size_t{2});
    }

    void RestoreSendsOnlyAnotherDefinitionsStyleTable()
    {
        TScintilla editor;
        SetText(editor, "<body>\n");
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(FinishColouring(editor));
        TSciLanguageManager &manager = editor.LanguageManager();
        {
            // The view already holds the PHP styles: nothing to send.
            TMessageLog rec(editor);
            manager.Restore(QStringLiteral("PHP"));
            QVERIFY(rec.Sent.empty());
        }
        TMessageLog rec(editor);
        // The document still has the hypertext lexer while another name is restored. The selected
        // name changes, and the view receives a clearing and the CSS rows, but no lexer, property,
        // keyword or colouring message.
        manager.Restore(QStringLiteral("CSS"));
        QCOMPARE(editor.SelectedLanguage(), QStringLiteral("CSS"));
        const std::vector<TSent> expected =
            std::vector<TSent>{Msg(S::SCI_STYLECLEARALL)} + DesignStyleMessages(CssDesign);
        const QString difference = Difference(rec.Sent, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The document's lexer and styling were left alone.
        QCOMPARE(editor.Send(S::SCI_GETLEXER), sptr_t{S::SCLEX_HTML});
        QCOMPARE(editor.Send(S::SCI_GETSTYLEAT, 1), sptr_t{1});
        // The styled part still reaches the end of the text, so restoring did not restart the
        // colouring.
        QCOMPARE(editor.Send(S::SCI_GETENDSTYLED), editor.TextLength());
    }
};

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
