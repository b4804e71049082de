// SPDX-License-Identifier: GPL-3.0-or-later
// The language definitions and their application, against the real lexers of the engine.

#include "editor/FoldProperties.h"
#include "editor/LanguageDefinition.h"
#include "editor/SciColor.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciLanguageManager.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

#include <map>
#include <set>

using S = QsciScintillaBase;

Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<uptr_t>)

namespace {

struct TSent {
    unsigned Msg = 0;
    uptr_t W = 0;
    sptr_t L = 0;
    QByteArray Key;  // SCI_SETPROPERTY: the property's name
    QByteArray Text; // the string argument, if the message has one
};

bool operator==(const TSent &a, const TSent &b)
{
    if (a.Msg != b.Msg || a.Key != b.Key || a.Text != b.Text)
        return false;
    if (a.Msg == S::SCI_SETPROPERTY)
        return true; // both arguments are strings
    if (!a.Text.isNull() || !b.Text.isNull())
        return a.W == b.W; // the string's address says nothing
    return a.W == b.W && a.L == b.L;
}

QString Describe(const TSent &s)
{
    QString text = QStringLiteral("msg %1 w %2").arg(s.Msg).arg(s.W);
    if (!s.Key.isNull())
        text += QStringLiteral(" key \"%1\"").arg(QString::fromLatin1(s.Key));
    if (!s.Text.isNull())
        text += QStringLiteral(" text \"%1\"").arg(QString::fromLatin1(s.Text.left(40)));
    else
        text += QStringLiteral(" l %1").arg(s.L);
    return text;
}

// The first difference between two message sequences, or nothing.
QString Difference(const std::vector<TSent> &actual, const std::vector<TSent> &expected)
{
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        if (!(actual[i] == expected[i]))
            return QStringLiteral("message %1: sent %2, expected %3")
                .arg(i)
                .arg(Describe(actual[i]), Describe(expected[i]));
    if (actual.size() != expected.size())
        return QStringLiteral("%1 messages sent, %2 expected")
            .arg(actual.size())
            .arg(expected.size());
    return QString();
}

// Records every message the editor sends for as long as it lives.
class TRecording {
public:
    explicit TRecording(TScintilla &editor) : FEditor(editor)
    {
        FEditor.Recorder = [this](unsigned msg, uptr_t w, sptr_t l, const char *text) {
            TSent sent{msg, w, l, {}, {}};
            if (msg == S::SCI_SETPROPERTY)
                sent.Key = QByteArray(reinterpret_cast<const char *>(w));
            if (text)
                sent.Text = QByteArray(text);
            Sent.push_back(sent);
        };
    }
    ~TRecording() { FEditor.Recorder = nullptr; }
    TRecording(const TRecording &) = delete;
    TRecording &operator=(const TRecording &) = delete;

    std::vector<TSent> Sent;

    std::vector<TSent> Of(unsigned msg) const
    {
        std::vector<TSent> result;
        for (const TSent &s : Sent)
            if (s.Msg == msg)
                result.push_back(s);
        return result;
    }

private:
    TScintilla &FEditor;
};

TSent Msg(unsigned msg, uptr_t w = 0, sptr_t l = 0)
{
    return TSent{msg, w, l, {}, {}};
}

TSent Text(unsigned msg, uptr_t w, const QByteArray &text)
{
    return TSent{msg, w, 0, {}, text};
}

TSent Property(const char *key, const char *value)
{
    return TSent{S::SCI_SETPROPERTY, 0, 0, QByteArray(key), QByteArray(value)};
}

const TSciLangItem &Definition(const char *name)
{
    for (const TSciLangItem &item : DesignLanguageList())
        if (QByteArray(item.Name) == name)
            return item;
    throw std::logic_error(std::string("no definition ") + name);
}

// What one style row must send: the unset fields are skipped, the flags always go.
std::vector<TSent> StyleMessages(const TSciStyle &style)
{
    const uptr_t n = static_cast<uptr_t>(style.StyleNumber);
    std::vector<TSent> m;
    if (style.CharSet != -1)
        m.push_back(Msg(S::SCI_STYLESETCHARACTERSET, n, style.CharSet));
    if (style.FontName && *style.FontName)
        m.push_back(Text(S::SCI_STYLESETFONT, n, style.FontName));
    if (style.FontSize > 0)
        m.push_back(Msg(S::SCI_STYLESETSIZE, n, style.FontSize));
    if (style.ForeColor)
        m.push_back(Msg(S::SCI_STYLESETFORE, n, SciColorValue(*style.ForeColor)));
    if (style.BackColor)
        m.push_back(Msg(S::SCI_STYLESETBACK, n, SciColorValue(*style.BackColor)));
    m.push_back(Msg(S::SCI_STYLESETBOLD, n, style.Bold));
    m.push_back(Msg(S::SCI_STYLESETITALIC, n, style.Italic));
    m.push_back(Msg(S::SCI_STYLESETUNDERLINE, n, style.Underline));
    m.push_back(Msg(S::SCI_STYLESETCASE, n, style.CharCase));
    m.push_back(Msg(S::SCI_STYLESETVISIBLE, n, style.Visible));
    m.push_back(Msg(S::SCI_STYLESETCHANGEABLE, n, style.Changeable));
    m.push_back(Msg(S::SCI_STYLESETHOTSPOT, n, style.Hotspot));
    m.push_back(Msg(S::SCI_STYLESETEOLFILLED, n, style.EOLFilled));
    return m;
}

QByteArray Joined(const TSciKeywords &list)
{
    QByteArray text;
    for (const char *word : list.Keywords) {
        if (!text.isEmpty())
            text += ' ';
        text += word;
    }
    return text;
}

// The engine's integer for #RRGGBB.
long Engine(uint32_t rrggbb)
{
    return SciColorValue(Rgb(rrggbb));
}

void SetText(TScintilla &editor, const QByteArray &text)
{
    editor.Send(S::SCI_CLEARALL);
    editor.SendText(S::SCI_ADDTEXT, static_cast<uptr_t>(text.size()), text.constData());
}

QByteArray Property(TScintilla &editor, const char *key)
{
    QByteArray value(256, '\0');
    editor.Send(S::SCI_GETPROPERTY, reinterpret_cast<uptr_t>(key),
                reinterpret_cast<sptr_t>(value.data()));
    return QByteArray(value.constData());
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

std::vector<int> Range(int first, int last)
{
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

} // namespace

class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void TableHoldsTheThreeDefinitionsInOrder()
    {
        const std::vector<TSciLangItem> &list = DesignLanguageList();
        QCOMPARE(list.size(), size_t{3});
        QCOMPARE(QByteArray(list[0].Name), QByteArray("null"));
        QCOMPARE(QByteArray(list[0].Lexer), QByteArray("null"));
        QCOMPARE(list[0].NumStyleBits, 5);
        QCOMPARE(QByteArray(list[1].Name), QByteArray("CSS"));
        QCOMPARE(QByteArray(list[1].Lexer), QByteArray("css"));
        QCOMPARE(list[1].NumStyleBits, 5);
        QCOMPARE(QByteArray(list[2].Name), QByteArray("PHP"));
        QCOMPARE(QByteArray(list[2].Lexer), QByteArray("hypertext"));
        QCOMPARE(list[2].NumStyleBits, 7);
        TScintilla editor;
        QCOMPARE(&editor.LanguageManager().LanguageList(), &list);
        QVERIFY(editor.LanguageManager().Find(QStringLiteral("php")) == nullptr);
    }

    void NewEditorShowsPlainText()
    {
        TScintilla editor;
        QCOMPARE(editor.SelectedLanguage(), QStringLiteral("null"));
        QCOMPARE(editor.Send(S::SCI_GETLEXER), sptr_t{S::SCLEX_NULL});
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 33), Engine(0x000080));
        QCOMPARE(editor.Send(S::SCI_STYLEGETBOLD, 34), sptr_t{1});
        QCOMPARE(Property(editor, "fold"), QByteArray("1"));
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
        std::vector<int> actual;
        for (const TSciStyle &style : item.Styles) {
            actual.push_back(style.StyleNumber);
            // The definitions set colours, bold, italic and EOL filling only: the font, size
            // and character set are the base style's.
            QCOMPARE(QByteArray(style.FontName), QByteArray());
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
        const auto row = [](const char *language, int number) -> const TSciStyle & {
            for (const TSciStyle &style : Definition(language).Styles)
                if (style.StyleNumber == number)
                    return style;
            throw std::logic_error("no such style row");
        };
        const TSciStyle &lineNumbers = row("null", 33);
        QCOMPARE(QByteArray(lineNumbers.Name), QByteArray("LineNumbers"));
        QCOMPARE(lineNumbers.ForeColor->Rgb, 0x000080u);
        QVERIFY(lineNumbers.BackColor->Role == TSysColor::ButtonFace);
        QVERIFY(row("CSS", 33).BackColor->Role == TSysColor::ButtonFace);
        QVERIFY(row("PHP", 33).BackColor->Role == TSysColor::ButtonFace);

        const TSciStyle &op = row("CSS", 5);
        QVERIFY(!op.ForeColor && !op.BackColor);
        const TSciStyle &pyDef = row("PHP", 101);
        QCOMPARE(QByteArray(pyDef.Name), QByteArray("Python function or method name definition"));
        QVERIFY(!pyDef.ForeColor);
        QCOMPARE(pyDef.BackColor->Rgb, 0xEFFFEFu);
        QVERIFY(pyDef.Bold && !pyDef.Italic && pyDef.EOLFilled);
        const TSciStyle &jsEol = row("PHP", 51);
        QCOMPARE(jsEol.ForeColor->Rgb, 0xFFFFFFu);
        QCOMPARE(jsEol.BackColor->Rgb, 0x202020u);
        QVERIFY(jsEol.EOLFilled && !jsEol.Bold);
        const TSciStyle &phpVar = row("PHP", 126);
        QCOMPARE(QByteArray(phpVar.Name), QByteArray("PHP Variable in double quoted string"));
        QCOMPARE(phpVar.ForeColor->Rgb, 0x800000u);
        QVERIFY(phpVar.Italic && !phpVar.Bold && !phpVar.EOLFilled);
        QCOMPARE(row("PHP", 14).ForeColor->Rgb, 0x000A0Au);
        QCOMPARE(QByteArray(row("PHP", 21).Name), QByteArray("SGML tags <! ... >"));
        QCOMPARE(row("CSS", 12).ForeColor->Rgb, 0xFFAA44u);
    }

    void KeywordListsHaveEveryWord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("spotChecks"); // "position:word"

        QTest::newRow("CSS 0") << "CSS" << 0 << 0 << "Keywords" << 61
                               << QStringList{"0:color", "30:padding", "60:scrollbar-track-color"};
        QTest::newRow("CSS 1") << "CSS" << 1 << 1 << "Pseudo Classes" << 14
                               << QStringList{"0:first-letter", "7:hover", "13:first"};
        QTest::newRow("CSS 2") << "CSS" << 2 << 2 << "CSS2 Keywords" << 89
                               << QStringList{"0:border-top-color", "44:stemv", "88:speak-numeral"};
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
        const TSciKeywords &list =
            Definition(language.toLatin1().constData()).Keywords.at(static_cast<size_t>(index));
        QCOMPARE(list.KeywordListNumber, number);
        QCOMPARE(QString::fromLatin1(list.Name), name);
        QCOMPARE(static_cast<int>(list.Keywords.size()), count);
        for (const QString &check : spotChecks) {
            const int position = check.section(QLatin1Char(':'), 0, 0).toInt();
            QCOMPARE(QString::fromLatin1(list.Keywords.at(static_cast<size_t>(position))),
                     check.section(QLatin1Char(':'), 1));
        }

        // What reaches the lexer is the same words, one space apart, none merged or dropped.
        TScintilla editor;
        TRecording rec(editor);
        editor.SetSelectedLanguage(language);
        QByteArray sent;
        for (const TSent &s : rec.Of(S::SCI_SETKEYWORDS))
            if (s.W == static_cast<uptr_t>(number))
                sent = s.Text;
        QCOMPARE(sent.split(' ').size(), count);
        QVERIFY(!sent.contains("  "));
        QCOMPARE(sent, Joined(list));
    }

    void HyperTextListKeepsItsDuplicates()
    {
        const TSciKeywords &list = Definition("PHP").Keywords.at(0);
        std::map<QByteArray, int> seen;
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
        QCOMPARE(seen.size(), size_t{219});
    }

    void ApplicationSendsTheDefinitionInOrder_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("before");
        QTest::newRow("null") << "null"
                              << "PHP";
        QTest::newRow("CSS after PHP") << "CSS"
                                       << "PHP";
        QTest::newRow("PHP") << "PHP"
                             << "null";
        // Selecting the selected name again runs the whole application again.
        QTest::newRow("PHP again") << "PHP"
                                   << "PHP";
    }

    void ApplicationSendsTheDefinitionInOrder()
    {
        QFETCH(QString, language);
        QFETCH(QString, before);
        TScintilla editor;
        // Fold repair answers the new fold headers with messages of its own.
        editor.Behaviours().Folding = false;
        SetText(editor, "<?php echo 1; ?>\n<body>\n");
        editor.SetSelectedLanguage(before);
        TRecording rec(editor);
        editor.SetSelectedLanguage(language);
        QCOMPARE(editor.SelectedLanguage(), language);

        const TSciLangItem &item = Definition(language.toLatin1().constData());
        std::vector<TSent> expected{Text(S::SCI_SETLEXERLANGUAGE, 0, item.Lexer)};
        // Folding goes to each new lexer again: the engine drops lexer properties with it.
        for (const TSciProperty &p : FoldProperties)
            expected.push_back(Property(p.Key, p.Value));
        if (language == QLatin1String("PHP"))
            expected.push_back(Property("html.tags.case.sensitive", "0"));
        expected.push_back(Msg(S::SCI_CLEARDOCUMENTSTYLE));
        expected.push_back(Msg(S::SCI_SETSTYLEBITS, static_cast<uptr_t>(item.NumStyleBits)));
        expected.push_back(Msg(S::SCI_STYLECLEARALL));
        for (const TSciKeywords &list : item.Keywords)
            expected.push_back(Text(S::SCI_SETKEYWORDS, static_cast<uptr_t>(list.KeywordListNumber),
                                    Joined(list)));
        for (const TSciStyle &style : item.Styles)
            for (const TSent &m : StyleMessages(style))
                expected.push_back(m);
        expected.push_back(Msg(S::SCI_COLOURISE, 0, -1));

        const QString difference = Difference(rec.Sent, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void KeywordSetsAreSentOnlyForTheListsADefinitionHas_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::vector<uptr_t>>("sets");
        QTest::newRow("CSS after PHP") << "CSS" << std::vector<uptr_t>{0, 1, 2};
        QTest::newRow("null after PHP") << "null" << std::vector<uptr_t>{};
        QTest::newRow("PHP after PHP") << "PHP" << std::vector<uptr_t>{0, 1, 2, 3, 4, 5};
    }

    void KeywordSetsAreSentOnlyForTheListsADefinitionHas()
    {
        QFETCH(QString, language);
        QFETCH(std::vector<uptr_t>, sets);
        TScintilla editor;
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        TRecording rec(editor);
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
        TRecording rec(editor);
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
        const auto after = [](TSent first, std::vector<TSent> rest) {
            rest.insert(rest.begin(), first);
            return rest;
        };

        editor.SetSelectedLanguage(QStringLiteral("CSS"));
        QString difference = Difference(of(5), flags(5, false, false));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        difference = Difference(
            of(34), after(Msg(S::SCI_STYLESETFORE, 34, Engine(0x000080)), flags(34, true, false)));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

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
        QApplication::setPalette(saved);
        QCOMPARE(editor.Send(S::SCI_STYLEGETBACK, 33), long{0x12 | 0x34 << 8 | 0x56 << 16});
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 33), Engine(0x000080));
    }

    void TagNamesAreKnownInEitherCase()
    {
        TScintilla editor;
        const QByteArray text = "<BODY></BODY><body><Body>";
        SetText(editor, text);
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        for (int pos : {1, 4, 8, 11, 14, 17, 20, 23})
            QVERIFY2(editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos)) == 1,
                     qPrintable(QStringLiteral("position %1").arg(pos)));
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 1), Engine(0x008000));
        // A name that is no tag stays unknown.
        SetText(editor, "<bodyx>");
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QCOMPARE(editor.Send(S::SCI_GETSTYLEAT, 1), sptr_t{2});
    }

    void NullShowsEveryCharacterInTheBaseStyle()
    {
        TScintilla editor;
        const QByteArray text = "<?php echo 'x'; /* c */ ?>\n<body class=\"a\">&amp;</body>\n";
        SetText(editor, text);
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(editor.Send(S::SCI_GETSTYLEAT, 1) != 0);
        editor.SetSelectedLanguage(QStringLiteral("null"));
        QCOMPARE(editor.Send(S::SCI_GETLEXER), sptr_t{S::SCLEX_NULL});
        for (int pos = 0; pos < text.size(); ++pos)
            QCOMPARE(editor.Send(S::SCI_GETSTYLEAT, static_cast<uptr_t>(pos)), sptr_t{0});
        QCOMPARE(Attributes(editor, 0), Attributes(editor, S::STYLE_DEFAULT));
        // The predefined styles the definition gives.
        QCOMPARE(editor.Send(S::SCI_STYLEGETFORE, 33), Engine(0x000080));
        QCOMPARE(editor.Send(S::SCI_STYLEGETBACK, 33), SciColorValue(Sys(TSysColor::ButtonFace)));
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
        std::vector<int> php{15, 16, 30};
        for (int n : Range(53, 70))
            php.push_back(n);
        for (const std::vector<int> &part : {Range(78, 89), {103}, Range(105, 117)})
            php.insert(php.end(), part.begin(), part.end());
        QTest::newRow("PHP") << "PHP" << php;
        QTest::newRow("CSS") << "CSS" << Range(17, 31);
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
            if (n == S::STYLE_DEFAULT)
                continue;
            editor.Send(S::SCI_STYLESETFORE, static_cast<uptr_t>(n), Engine(0xABCDEF));
            editor.Send(S::SCI_STYLESETBOLD, static_cast<uptr_t>(n), 1);
            editor.Send(S::SCI_STYLESETEOLFILLED, static_cast<uptr_t>(n), 1);
        }
        editor.SetSelectedLanguage(language);
        const QList<QVariant> base = Attributes(editor, S::STYLE_DEFAULT);
        for (int n : unlisted)
            QVERIFY2(Attributes(editor, n) == base, qPrintable(QStringLiteral("style %1").arg(n)));
        // A listed style keeps the base's font and background unless its row sets them.
        QCOMPARE(FontOf(editor, 34), FontOf(editor, S::STYLE_DEFAULT));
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
        const long baseFore = editor.Send(S::SCI_STYLEGETFORE, S::STYLE_DEFAULT);
        const long baseBack = editor.Send(S::SCI_STYLEGETBACK, S::STYLE_DEFAULT);
        for (const TSciStyle &style : Definition(language.toLatin1().constData()).Styles) {
            const uptr_t n = static_cast<uptr_t>(style.StyleNumber);
            const QString where = QStringLiteral("style %1").arg(style.StyleNumber);
            QVERIFY2(editor.Send(S::SCI_STYLEGETFORE, n) ==
                         (style.ForeColor ? SciColorValue(*style.ForeColor) : baseFore),
                     qPrintable(where));
            QVERIFY2(editor.Send(S::SCI_STYLEGETBACK, n) ==
                         (style.BackColor ? SciColorValue(*style.BackColor) : baseBack),
                     qPrintable(where));
            QVERIFY2(editor.Send(S::SCI_STYLEGETBOLD, n) == style.Bold, qPrintable(where));
            QVERIFY2(editor.Send(S::SCI_STYLEGETITALIC, n) == style.Italic, qPrintable(where));
            QVERIFY2(editor.Send(S::SCI_STYLEGETEOLFILLED, n) == style.EOLFilled,
                     qPrintable(where));
        }
    }

    void FoldingWorksUnderEveryDefinition_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("folds");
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
        editor.Send(S::SCI_ADDREFDOCUMENT, 0, first);
        const sptr_t second = editor.Send(S::SCI_CREATEDOCUMENT);
        for (sptr_t doc : {first, second}) {
            editor.Send(S::SCI_SETDOCPOINTER, 0, doc);
            for (const char *other : {"PHP", "CSS", "null"})
                editor.SetSelectedLanguage(QString::fromLatin1(other));
            SetText(editor, text);
            editor.SetSelectedLanguage(language);
            // SCI_GETPROPERTY answers from the document's own record, which a new lexer does
            // not take over: the fold levels show what the lexer itself was told.
            for (const TSciProperty &p : FoldProperties)
                QCOMPARE(Property(editor, p.Key), QByteArray(p.Value));
            const bool header = editor.Send(S::SCI_GETFOLDLEVEL, 0) & S::SC_FOLDLEVELHEADERFLAG;
            QCOMPARE(header, folds);
            if (folds)
                QCOMPARE(editor.Send(S::SCI_GETFOLDLEVEL, 1) & S::SC_FOLDLEVELNUMBERMASK,
                         sptr_t{S::SC_FOLDLEVELBASE + 1});
        }
        editor.Send(S::SCI_SETDOCPOINTER, 0, first);
        editor.Send(S::SCI_RELEASEDOCUMENT, 0, first);
        editor.Send(S::SCI_RELEASEDOCUMENT, 0, second);
    }

    void ApplicationWaitsForTheDesignValues()
    {
        TScintilla editor;
        TRecording rec(editor);
        editor.LanguageManager().BeginUpdate();
        editor.SetSelectedLanguage(QStringLiteral("CSS"));
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        QVERIFY(rec.Sent.empty());
        editor.LanguageManager().EndUpdate();
        QCOMPARE(rec.Of(S::SCI_SETLEXERLANGUAGE).size(), size_t{1});
        QCOMPARE(rec.Of(S::SCI_SETLEXERLANGUAGE)[0].Text, QByteArray("hypertext"));
        QCOMPARE(rec.Of(S::SCI_COLOURISE).size(), size_t{1});
    }

    void RestoreSendsOnlyAnotherDefinitionsStyleTable()
    {
        TScintilla editor;
        SetText(editor, "<body>\n");
        editor.SetSelectedLanguage(QStringLiteral("PHP"));
        TSciLanguageManager &manager = editor.LanguageManager();
        {
            // The view already holds the PHP styles: nothing to send.
            TRecording rec(editor);
            manager.Restore(QStringLiteral("PHP"));
            QVERIFY(rec.Sent.empty());
        }
        TRecording rec(editor);
        manager.Restore(QStringLiteral("CSS"));
        QCOMPARE(editor.SelectedLanguage(), QStringLiteral("CSS"));
        std::vector<TSent> expected{Msg(S::SCI_STYLECLEARALL)};
        for (const TSciStyle &style : Definition("CSS").Styles)
            for (const TSent &m : StyleMessages(style))
                expected.push_back(m);
        const QString difference = Difference(rec.Sent, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The document's lexer and styling were left alone.
        QCOMPARE(editor.Send(S::SCI_GETLEXER), sptr_t{S::SCLEX_HTML});
        QCOMPARE(editor.Send(S::SCI_GETSTYLEAT, 1), sptr_t{1});
        QCOMPARE(editor.Send(S::SCI_GETENDSTYLED), editor.TextLength());
    }
};

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
