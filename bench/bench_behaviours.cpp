// SPDX-License-Identifier: GPL-3.0-or-later
// Times the editing behaviours on a large PHP document: the handler work per typed key at the
// end of the document, and fold all. Run by hand: bench_behaviours [megabytes]
#include "editor/TSciBehaviours.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using S = QsciScintillaBase;
using TClock = std::chrono::steady_clock;

namespace {

double MicrosecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double, std::micro>(TClock::now() - start).count();
}

// One block of the document: a div holding a PHP function with loops and ifs inside.
QByteArray Block(int n)
{
    const QByteArray id = QByteArray::number(n);
    return "<div class=\"item" + id +
           "\">\r\n"
           "<?php\r\n"
           "function f" +
           id +
           "($a, $b) {\r\n"
           "\tif ($a > $b) {\r\n"
           "\t\tfor ($i = 0; $i < $a; $i++) {\r\n"
           "\t\t\techo \"<p>\" . ($i * " +
           id +
           ") . \"</p>\";\r\n"
           "\t\t}\r\n"
           "\t} else {\r\n"
           "\t\twhile ($b--) { $a += ($b * 2); }\r\n"
           "\t}\r\n"
           "\treturn array($a, $b, '" +
           id +
           "');\r\n"
           "}\r\n"
           "?>\r\n"
           "</div>\r\n";
}

// The same text on every run; it ends inside an indented block, so Enter indents.
QByteArray Document(qsizetype bytes)
{
    QByteArray text;
    text.reserve(bytes + 1024);
    for (int n = 0; text.size() < bytes; ++n)
        text += Block(n);
    text += "<?php\r\nfunction tail($x) {\r\n\tif ($x) {\r\n\t\t$x = 1;";
    return text;
}

struct TFigures {
    double Median;
    double P99;
    double Max;
};

TFigures Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back()};
}

// Types one key the way the engine does it (the text goes in, then the notifications) and
// times only the behaviours' handlers.
TFigures TimeKeys(TScintilla &editor, int keys, const char *text,
                  std::initializer_list<int> reported)
{
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(keys));
    for (int i = 0; i < keys; ++i) {
        editor.Send(S::SCI_DOCUMENTEND);
        editor.SendText(S::SCI_REPLACESEL, uptr_t{0}, text);
        const TClock::time_point start = TClock::now();
        for (int ch : reported)
            editor.Behaviours().CharAdded(ch);
        editor.Behaviours().UpdateUI();
        samples.push_back(MicrosecondsSince(start));
    }
    return Summarise(samples);
}

void Print(const char *what, const TFigures &figures)
{
    std::printf("%-44s median %8.2f us   p99 %8.2f us   max %8.2f us\n", what, figures.Median,
                figures.P99, figures.Max);
}

double TimeOnce(const std::function<void()> &work)
{
    const TClock::time_point start = TClock::now();
    work();
    return MicrosecondsSince(start) / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    // Every insertion at the end of a large document is slow in the engine's Qt wrapper, so a
    // few hundred keys already take a while.
    constexpr int keys = 300;

    TScintilla editor;
    const QByteArray text = Document(static_cast<qsizetype>(megabytes * 1024 * 1024));
    editor.SendText(S::SCI_SETTEXT, uptr_t{0}, text.constData());
    const double colourMs = TimeOnce([&] { editor.SetSelectedLanguage(QStringLiteral("PHP")); });
    std::printf("document: %lld bytes, %lld lines, coloured in %.0f ms\n",
                static_cast<long long>(editor.Send(S::SCI_GETLENGTH)),
                static_cast<long long>(editor.Send(S::SCI_GETLINECOUNT)), colourMs);

    // Fold all: the first fold is open, so every top-level fold closes; then they all open.
    const auto foldAll = [&] {
        editor.Behaviours().MarginClick(0, S::SCMOD_SHIFT | S::SCMOD_CTRL, 2);
    };
    std::printf("%-44s %8.1f ms\n", "fold all, closing every top-level fold", TimeOnce(foldAll));
    std::printf("%-44s %8.1f ms\n", "fold all, opening them again", TimeOnce(foldAll));

    // The cost of a fold-level report that changes no header, as colouring sends per line.
    constexpr int reports = 10000000;
    const double reportMs = TimeOnce([&] {
        for (int i = 0; i < reports; ++i)
            editor.Behaviours().FoldChanged(i, S::SC_FOLDLEVELBASE + 1, S::SC_FOLDLEVELBASE);
    });
    std::printf("%-44s %8.2f ns\n", "fold-level report without a header change",
                reportMs * 1e6 / reports);

    // For scale: what the engine and its Qt wrapper spend on one insertion at the end, which
    // the partner and the indentation each cost once more.
    std::vector<double> insertions;
    for (int i = 0; i < keys; ++i) {
        editor.Send(S::SCI_DOCUMENTEND);
        const TClock::time_point start = TClock::now();
        editor.SendText(S::SCI_REPLACESEL, uptr_t{0}, "x");
        insertions.push_back(MicrosecondsSince(start));
    }
    Print("one insertion at the end, no behaviour", Summarise(insertions));
    Print("typed ( at the end (close + highlight)", TimeKeys(editor, keys, "(", {'('}));
    Print("typed Enter at the end (indent + highlight)",
          TimeKeys(editor, keys, "\r\n", {'\r', '\n'}));
    Print("typed a letter at the end", TimeKeys(editor, keys, "a", {'a'}));
    // The worst case for brace matching: an unmatched ) makes the engine search back
    // through the whole document.
    Print("typed an unmatched ) at the end", TimeKeys(editor, 20, ")", {')'}));
    return 0;
}
