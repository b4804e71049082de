// SPDX-License-Identifier: GPL-3.0-or-later
// Times what large PHP files cost through the program's own paths: opening and colouring a
// 10 MB file, and switching between two 20 MB documents. Run by hand:
//   bench_languages [repetitions]

#include "app/MainForm.h"
#include "documents/Prompts.h"
#include "documents/TFileCommands.h"
#include "editor/TSciColouring.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"
#include "help/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using S = QsciScintillaBase;

namespace {

// Nobody answers: no dialog is confirmed, every question gets "No".
class TBenchPrompts : public IPrompts {
public:
    bool Execute(TFileDialog &) override { return false; }
    TMsgAnswer Show(const TMessageBox &box) override
    {
        // A box whose only button is Ok cannot be answered No, so it gets the one answer it
        // offers.
        return box.Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::No;
    }
};

// Drops each request to open a file, so a run launches nothing outside the benchmark.
class TBenchDesktop : public IDesktop {
public:
    void OpenFile(const QString &) override {}
};

// A page mixing HTML, PHP, script and style blocks, the same for the same seed and size.
QByteArray MakePhpPage(std::size_t size, uint32_t seed)
{
    // A linear congruential generator modulo 2^32, where unsigned overflow wraps by definition.
    // The shift drops the low bits, which repeat quickly: the lowest three have a period of 8, and
    // the tag choice modulo 8 would expose that. With seed 1 the first state is 1015568748, next()
    // returns 3967065, and that modulo 8 is 1, so the first tag is "span".
    uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    static const char *const tags[] = {"div", "span", "td", "p", "a", "li", "TABLE", "Body"};
    QByteArray page;
    // The slack covers the last block and the closing tags, which go past size, so appending never
    // has to reallocate.
    page.reserve(static_cast<int>(size + 4096));
    page += "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n<html>\n<head>\n"
            "<style type=\"text/css\">\nbody { color: #333; margin: 0; }\n</style>\n"
            "<script type=\"text/javascript\">\nfunction f(x) { return x * 2; } // js\n"
            "</script>\n</head>\n<body>\n";
    // Size is tested only before a block, so the page ends slightly above the size asked for and
    // no block is cut. The counter keeps the ids unique.
    for (uint32_t block = 0; static_cast<std::size_t>(page.size()) < size; ++block) {
        const char *tag = tags[next() % 8];
        // One draw serves the whole block, so the variable assigned below is the same one the if
        // statement tests.
        const QByteArray n = QByteArray::number(next() % 100000);
        page += "<" + QByteArray(tag) + " class=\"row" + n + "\" id=\"r" +
                QByteArray::number(block) + "\">\n";
        page += "<?php\n/* block " + QByteArray::number(block) + " */\n";
        page += "$total" + n + " = array('a' => " + n + ", \"b\" => \"v$x" + n + "\");\n";
        page += "if ($total" + n + " > " + QByteArray::number(next() % 1000) +
                ") { echo htmlspecialchars($name); } else { print 'none'; } // done\n";
        page += "foreach ($rows as $k => $v) { $sum += $v * 1.5; }\n?>\n";
        page += "&nbsp;<b>Item " + n + "</b> &amp; <i>text</i>\n";
        page += "</" + QByteArray(tag) + ">\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // A short write ends the run as a failed open does, because timings on a truncated file would
    // mean nothing. The destructor closes the file.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Counts only what work does before it returns; events it leaves queued are not included.
// 2,500,000 ns comes back as 2.5.
double Milliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty. An
// even count averages the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-58s median %9.2f ms   min %9.2f   max %9.2f   (n=%zu)\n", what, Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
}

struct TBenchWindow {
    TBenchPrompts Prompts;
    TBenchDesktop Desktop;
    // Declared last so that it is destroyed first, while the prompts and desktop whose addresses
    // it was given still exist.
    std::unique_ptr<TfMain> Window;
    TBenchWindow()
    {
        TServices services;
        services.Prompts = &Prompts;
        services.Desktop = &Desktop;
        Window = std::make_unique<TfMain>(services);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const QString page10 = dir.filePath(QStringLiteral("page10.php"));
    const QString first20 = dir.filePath(QStringLiteral("first20.php"));
    const QString second20 = dir.filePath(QStringLiteral("second20.php"));
    WriteFile(page10, MakePhpPage(10u << 20, 1));
    WriteFile(first20, MakePhpPage(20u << 20, 2));
    WriteFile(second20, MakePhpPage(20u << 20, 3));
    std::printf("files: %lld, %lld and %lld bytes\n", QFile(page10).size(), QFile(first20).size(),
                QFile(second20).size());

    // Open and colour: File > Open's own path (load into the empty tab, select by extension).
    std::vector<double> open, colour;
    for (int i = 0; i < repetitions; ++i) {
        TBenchWindow w;
        // The window colours a document between events once it is open: here it is coloured to
        // its end at once, as the open used to do.
        open.push_back(Milliseconds([&] {
            w.Window->FileCommands().OpenDocument(page10);
            w.Window->sMain->Colouring().CompleteTo(-1);
        }));
        if (w.Window->sMain->SelectedLanguage() != QLatin1String("PHP") ||
            w.Window->sMain->Send(S::SCI_GETENDSTYLED) != w.Window->sMain->TextLength()) {
            std::fprintf(stderr, "the file was not coloured as PHP\n");
            return 1;
        }
        // The colouring alone: the View command applies the definition to the loaded text.
        colour.push_back(Milliseconds([&] {
            w.Window->aHighlightPHPExecute(nullptr);
            w.Window->sMain->Colouring().CompleteTo(-1);
        }));
    }
    Report("open 10 MB PHP file (load + colour)", open);
    Report("  of which PHP/HTML/XML command on it (full colouring)", colour);

    // Tab switches between two 20 MB PHP documents, by Previous and Next.
    TBenchWindow w;
    TfMain &win = *w.Window;
    win.FileCommands().OpenDocument(first20);
    win.FileCommands().OpenDocument(second20);
    std::vector<double> switches, painted;
    for (int i = 0; i < 4 * repetitions + 1; ++i)
        switches.push_back(Milliseconds([&] {
            if (win.sdtMain->CurrentIndex() == 1)
                win.aPreviousExecute(nullptr);
            else
                win.aNextExecute(nullptr);
        }));
    Report("tab switch, two 20 MB PHP documents", switches);

    // The same with the view drawn, as the user waits for it.
    win.show();
    win.sMain->viewport()->repaint();
    for (int i = 0; i < 4 * repetitions + 1; ++i)
        painted.push_back(Milliseconds([&] {
            if (win.sdtMain->CurrentIndex() == 1)
                win.aPreviousExecute(nullptr);
            else
                win.aNextExecute(nullptr);
            win.sMain->viewport()->repaint();
        }));
    Report("tab switch + repaint, two 20 MB PHP documents", painted);

    // What a switch would cost if it coloured the document again.
    std::vector<double> recolour;
    recolour.reserve(static_cast<std::size_t>(repetitions));
    for (int i = 0; i < repetitions; ++i)
        recolour.push_back(Milliseconds([&] {
            win.aHighlightPHPExecute(nullptr);
            win.sMain->Colouring().CompleteTo(-1);
        }));
    Report("for comparison: full colouring of a 20 MB document", recolour);
    return 0;
}
