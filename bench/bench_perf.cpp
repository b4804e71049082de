// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on large web files, each figure beside a bare engine doing the same work in
// the same run: open until coloured, save, the first paint after a save, tab switches, typed keys
// (with accessibility off and on, and the first key after opening), fold all, peak memory and
// start-up. Prints one table with each target.
//
//   bench_perf [--quick] [--wall] [--dir DIR] [--only PART,...]
//
// --quick leaves out the 50 MB files (peak memory is then taken with the 10 MB ones); --wall
// takes every time by the wall clock instead of by CPU time (see WallClock below); DIR is where
// the generated files go (a temporary directory by default; it should be on a real disk, since
// saves are compared with a write and fsync); --only runs some of the parts: startup, memory,
// open (PHP, with saves and fold all), text (plain-text opens), typing, oneline (files of one
// long line), manylines (files of several long lines: keys, Page Down, scrolling right), switch.
//
// The program re-runs itself for the figures that need a fresh process:
//   bench_perf --startup-child          start-up until the editor's first paint, then exit
//   bench_perf --memory-child quarn|bare PATH|-   peak memory with one file open (or none)
// and writes one generated file on its own:
//   bench_perf --generate php|php-open|css|text BYTES PATH
#include "app/Application.h"
#include "app/MainForm.h"
#include "bench/gen_webfile.h"
#include "bench/perf_report.h"
#include "bench/perf_subjects.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using S = QsciScintillaBase;
using TClock = std::chrono::steady_clock;

namespace {

// The program's own start-up, as main() does it, up to the editor's first paint. The command
// line is left out: this process's own arguments are not a file to open.
int StartupChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfigureApplication();

    TQtServices services({});
    TfMain fMain(services.Services());
    services.SetOwner(&fMain);
    TFirstPaint probe;
    fMain.sMain->viewport()->installEventFilter(&probe);
    fMain.show();
    probe.WaitFor(fMain.sMain->viewport());
    std::fflush(stdout);
    std::_Exit(probe.Painted ? 0 : 1);
}

// Peak memory of the program (or of the bare engine) shown with one file open, or with none.
int MemoryChild(int argc, char *argv[])
{
    const bool bare = std::strncmp(argv[2], "bare", 4) == 0;
    const char *bareLanguage = std::strcmp(argv[2], "bare-text") == 0 ? "null" : "PHP";
    const QString path = std::strcmp(argv[3], "-") == 0 ? QString() : QFile::decodeName(argv[3]);
    QApplication app(argc, argv);
    std::unique_ptr<TProgram> program;
    std::unique_ptr<TBareEngine> engine;
    QWidget *viewport;
    if (bare) {
        engine = std::make_unique<TBareEngine>();
        engine->SetLanguage(bareLanguage);
        viewport = engine->Engine().viewport();
        if (!path.isEmpty()) {
            // In chunks as the program reads, so that no whole copy of the file counts.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            struct stat st = {};
            ::fstat(fd, &st);
            engine->Send(S::SCI_SETMODEVENTMASK, 0);
            engine->Send(S::SCI_ALLOCATE, static_cast<uptr_t>(st.st_size) + 1);
            std::vector<char> buffer(TransferChunkSize);
            ssize_t n;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
                engine->Send(S::SCI_ADDTEXT, static_cast<uptr_t>(n),
                             reinterpret_cast<sptr_t>(buffer.data()));
            ::close(fd);
            engine->Send(S::SCI_EMPTYUNDOBUFFER);
            engine->Send(S::SCI_SETMODEVENTMASK, S::SC_MODEVENTMASKALL);
            engine->Send(S::SCI_COLOURISE, 0, -1);
        }
    } else {
        program = std::make_unique<TProgram>();
        viewport = program->Editor().viewport();
        if (!path.isEmpty())
            program->Open(path);
    }
    viewport->repaint();
    Settle();
    std::printf("%lld %lld\n", static_cast<long long>(StatusBytes("VmHWM")),
                static_cast<long long>(StatusBytes("VmRSS")));
    std::fflush(stdout);
    std::_Exit(0);
}

// ---------------------------------------------------------------------------------------------
// The measurements.

struct TFiles {
    QString Dir;
    QString Php(int mb) const { return Dir + QStringLiteral("/open-%1.php").arg(mb); }
    QString Css(int mb) const { return Dir + QStringLiteral("/sheet-%1.css").arg(mb); }
    QString Typing(int mb) const { return Dir + QStringLiteral("/typing-%1.php").arg(mb); }
    QString Text(int mb) const { return Dir + QStringLiteral("/plain-%1.txt").arg(mb); }
};

std::string Label(const char *what, int mb)
{
    return std::string(what) + " " + std::to_string(mb) + " MB";
}

bool StyledToEnd(TProgram &program)
{
    return program.Send(S::SCI_GETENDSTYLED) == program.Send(S::SCI_GETLENGTH);
}

// How many styled bytes in the last kilobyte carry a style other than the default one.
int ColouredTail(QsciScintillaBase &engine)
{
    const long length = engine.SendScintilla(S::SCI_GETLENGTH);
    int coloured = 0;
    for (long p = std::max(0L, length - 1024); p < length; ++p)
        coloured += engine.SendScintilla(S::SCI_GETSTYLEAT, static_cast<unsigned long>(p)) != 0;
    return coloured;
}

// Opening until coloured (1), then on the last window of a size: saving and the first paint at
// the end before and after the save (2). The 10 MB window is kept for fold all (5).
// The ratio an open may take of the bare engine's: issue 9's bound for every size, and the
// tighter one at 50 MB, where everything but colouring should cost next to nothing.
double OpenRatioLimit(int mb)
{
    return mb >= 50 ? 0.9 : 1.15;
}

void MeasureOpenAndSave(const TFiles &files, int mb, int runs, std::unique_ptr<TProgram> &keep,
                        std::unique_ptr<TBareEngine> &keepBare)
{
    const QString path = files.Php(mb);
    std::vector<double> program, bare;
    std::unique_ptr<TProgram> last;
    std::unique_ptr<TBareEngine> lastBare;
    for (int run = 0; run < runs; ++run) {
        last.reset();
        lastBare.reset();
        auto window = std::make_unique<TProgram>();
        auto engine = std::make_unique<TBareEngine>();
        engine->SetLanguage("PHP");
        // Alternate which goes first, so that neither always finds the caches warm.
        if (run % 2 == 0) {
            bare.push_back(TimeMs([&] { engine->Load(path); }));
            program.push_back(window->Open(path));
        } else {
            program.push_back(window->Open(path));
            bare.push_back(TimeMs([&] { engine->Load(path); }));
        }
        Settle();
        last = std::move(window);
        lastBare = std::move(engine);
    }
    TProgram &w = *last;
    if (w.Editor().SelectedLanguage() != QLatin1String("PHP") || !StyledToEnd(w))
        Note(Label("open", mb) + ": the document is not PHP or not styled to its end");
    Note(Label("open", mb) + ": runs (ms) program " + Format("%.1f", Median(program)) + " spread " +
         Format("%.1f", Spread(program)) + ", bare " + Format("%.1f", Median(bare)) + " spread " +
         Format("%.1f", Spread(bare)) + ", coloured bytes in the last KB " +
         std::to_string(ColouredTail(w.Editor())) + " (bare " +
         std::to_string(ColouredTail(lastBare->Engine())) + ")");
    AddRow(Label("(1) open .php until coloured,", mb), Median(program), Median(bare), "ms",
           TTargetKind::RatioAtMost, OpenRatioLimit(mb));

    // (2) The first paint at the end, before a save and after it, each after a paint at the top.
    QWidget *viewport = w.Editor().viewport();
    auto paintAtEnd = [&] {
        w.Send(S::SCI_GOTOPOS, 0);
        viewport->repaint();
        w.Send(S::SCI_GOTOPOS, static_cast<uptr_t>(w.Send(S::SCI_GETLENGTH)));
        return TimeMs([&] { viewport->repaint(); });
    };
    const double before = paintAtEnd();
    const QByteArray bytes = TBareEngine::ReadWhole(path);
    const QString plainPath = files.Dir + QStringLiteral("/plain-write-%1.php").arg(mb);
    std::vector<double> save, plain;
    double after = NaN;
    // A save waits for the disk, whose latency varies from one flush to the next: more runs.
    for (int run = 0; run < 7; ++run) {
        plain.push_back(TimeWallMs([&] { WriteFile(plainPath, bytes, true); }));
        save.push_back(TimeWallMs([&] { w.W().aSaveExecute(nullptr); }));
        w.Check("saving");
        if (run == 0)
            after = paintAtEnd();
    }
    QFile::remove(plainPath);
    if (TBareEngine::ReadWhole(path) != bytes)
        Note(Label("save", mb) + ": the saved file differs from the file opened");
    AddRow(Label("(2) save vs write+fsync,", mb), Median(save), Median(plain), "ms",
           TTargetKind::RatioAtMost, 1.5);
    AddRow(Label("(2) first paint at end after save,", mb), after, before, "ms",
           TTargetKind::RatioAtMost, 2.0);
    if (mb == 10) {
        keep = std::move(last);
        keepBare = std::move(lastBare);
    }
}

// A plain-text file through the same open path: the "null" language, no lexing, so nearly all
// of the time is the buffers' own. Opened in alternating order as the PHP files are.
void MeasureTextOpen(const TFiles &files, int mb, int runs)
{
    const QString path = files.Text(mb);
    std::vector<double> program, bare;
    for (int run = 0; run < runs; ++run) {
        TProgram window;
        TBareEngine engine;
        engine.SetLanguage("null");
        if (run % 2 == 0) {
            bare.push_back(TimeMs([&] { engine.Load(path); }));
            program.push_back(window.Open(path));
        } else {
            program.push_back(window.Open(path));
            bare.push_back(TimeMs([&] { engine.Load(path); }));
        }
        if (run == 0 && window.Send(S::SCI_GETLENGTH) != engine.Send(S::SCI_GETLENGTH))
            Note(Label("open .txt", mb) + ": the program and the bare engine differ in length");
    }
    Note(Label("open .txt", mb) + ": runs (ms) program " + Format("%.1f", Median(program)) +
         " spread " + Format("%.1f", Spread(program)) + ", bare " + Format("%.1f", Median(bare)) +
         " spread " + Format("%.1f", Spread(bare)));
    if (mb >= 50)
        AddRow(Label("(1) open .txt,", mb), Median(program), Median(bare), "ms",
               TTargetKind::RatioAtMost, 0.8);
    else
        AddRow(Label("(1) open .txt,", mb) + " (info)", Median(program), Median(bare), "ms");
}

// How many modification notifications colouring a document sends (counted on the bare engine,
// which does nothing with them).
void CountNotifications(const TFiles &files, int mb)
{
    TBareEngine engine;
    engine.SetLanguage("PHP");
    long long count = 0;
    QObject::connect(
        &engine.Engine(), &QsciScintillaBase::SCN_MODIFIED,
        [&count](int, int, const char *, int, int, int, int, int, int, int) { ++count; });
    engine.Load(files.Php(mb));
    Note("colouring " + std::to_string(mb) + " MB of PHP sends " + std::to_string(count) +
         " modification notifications");
}

// (3) Tab switches between a PHP and a CSS document, each switch with the repaint it causes:
// first with both carets at the start of their documents, then with both at the end. The bare
// engine swaps its two documents and puts its caret and first line back as the tabs do.
struct TSwitchTimes {
    double AtStart = NaN, AtEnd = NaN;
};

TSwitchTimes MeasureSwitch(const TFiles &files, int mb, int switches)
{
    TProgram w;
    w.Open(files.Php(mb));
    w.Open(files.Css(mb));
    Settle();
    TBareEngine engine;
    struct TBareDoc {
        sptr_t Doc = 0;
        sptr_t Caret = 0;
        sptr_t FirstLine = 0;
    } docs[2];
    const char *languages[2] = {"PHP", "CSS"};
    const QString paths[2] = {files.Php(mb), files.Css(mb)};
    for (int i = 0; i < 2; ++i) {
        docs[i].Doc = engine.Send(S::SCI_CREATEDOCUMENT);
        engine.Send(S::SCI_SETDOCPOINTER, 0, docs[i].Doc);
        engine.Send(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
        engine.SetLanguage(languages[i]);
        engine.Load(paths[i]);
    }
    int bareCurrent = 1;
    auto bareShow = [&](int index) {
        TBareDoc &from = docs[bareCurrent];
        from.Caret = engine.Send(S::SCI_GETCURRENTPOS);
        from.FirstLine = engine.Send(S::SCI_GETFIRSTVISIBLELINE);
        const TBareDoc &to = docs[index];
        engine.Send(S::SCI_SETDOCPOINTER, 0, to.Doc);
        engine.Send(S::SCI_SETSEL, static_cast<uptr_t>(to.Caret), to.Caret);
        engine.Send(S::SCI_SETFIRSTVISIBLELINE, static_cast<uptr_t>(to.FirstLine));
        bareCurrent = index;
    };
    Settle();

    QWidget *viewport = w.Editor().viewport();
    bool languagesFollow = true;
    auto run = [&](const char *placement) {
        std::vector<double> handler, total, bare;
        for (int i = 0; i < switches; ++i) {
            const bool back = i % 2 == 0;
            const double h = TimeMs([&] {
                if (back)
                    w.W().aPreviousExecute(nullptr);
                else
                    w.W().aNextExecute(nullptr);
            });
            const double p = TimeMs([&] { viewport->repaint(); });
            w.Check("switching");
            languagesFollow = languagesFollow &&
                              w.Editor().SelectedLanguage() == QLatin1String(back ? "PHP" : "CSS");
            handler.push_back(h);
            total.push_back(h + p);
            Settle();
            bare.push_back(TimeMs([&] {
                bareShow(back ? 0 : 1);
                engine.Engine().viewport()->repaint();
            }));
            Settle();
        }
        Note(Label("switch", mb) + ", carets at " + placement + ": handler alone " +
             Format("%.2f", Median(handler)) + " ms, handler + repaint " +
             Format("%.2f", Median(total)) + " ms (spread " + Format("%.2f", Spread(total)) +
             "), " + std::to_string(switches) + " switches");
        AddRow(
            Label(("(3) switch + repaint, carets at " + std::string(placement) + ",").c_str(), mb),
            Median(total), Median(bare), "ms", TTargetKind::FigureAtMost, 20);
        return Median(total);
    };
    TSwitchTimes times;
    times.AtStart = run("start");

    // Both carets to the end of their documents; the CSS tab is the current one.
    for (const bool back : {true, false}) {
        w.Send(S::SCI_DOCUMENTEND);
        engine.Send(S::SCI_DOCUMENTEND);
        w.Editor().viewport()->repaint();
        engine.Engine().viewport()->repaint();
        if (back)
            w.W().aPreviousExecute(nullptr);
        else
            w.W().aNextExecute(nullptr);
        bareShow(back ? 0 : 1);
        Settle();
    }
    times.AtEnd = run("end");

    for (const TBareDoc &doc : docs)
        engine.Send(S::SCI_RELEASEDOCUMENT, 0, doc.Doc);
    if (!languagesFollow)
        Note(Label("switch", mb) + ": the selected language did not follow the tabs");
    return times;
}

// Switches accessibility on or off as the platform does when a screen reader comes or goes.
void SetAccessibilityActive(bool on)
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
}

// Times of typed keys: the key events with the handling that follows them, and the paint after.
struct TKeyTimes {
    std::vector<double> Handled, Painted;
};

// Delivers one real key press and release to the editor. The engine raises SCN_UPDATEUI, on
// which brace highlighting runs, only while it paints; so that the handling of a key can be
// told apart from drawing pixels, brace highlighting is run once more by hand right after the
// key events (afterKey), and the paint that follows is timed on its own.
void TypeKey(QWidget *target, Qt::Key key, const QString &text,
             const std::function<void()> &afterKey, TKeyTimes &times)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    const double start = NowMs();
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    if (afterKey)
        afterKey();
    const double handled = NowMs();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double painted = NowMs();
    times.Handled.push_back(handled - start);
    times.Painted.push_back(painted - handled);
}

struct TTypedKey {
    const char *Name;
    Qt::Key Key;
    const char *Text;
};

// (4) Keys typed at the end of a PHP document of mb MB, with accessibility off or on: a plain
// character, '(' (auto-close), Enter (auto-indent) and Backspace, each beside the bare engine.
void MeasureTyping(const TFiles &files, int mb, bool accessible, int rounds)
{
    TProgram w;
    w.Open(files.Typing(mb));
    TBareEngine engine;
    engine.SetLanguage("PHP");
    engine.Load(files.Typing(mb));
    SetAccessibilityActive(accessible);
    Settle();

    int updateUI = 0, charAdded = 0;
    QObject::connect(&w.Editor(), &QsciScintillaBase::SCN_UPDATEUI, [&](int) { ++updateUI; });
    QObject::connect(&w.Editor(), &QsciScintillaBase::SCN_CHARADDED, [&](int) { ++charAdded; });
    const std::function<void()> braceHighlight = [&w] { w.Editor().Behaviours().UpdateUI(); };
    // An indented last line, so that Enter has an indentation to copy.
    for (QsciScintillaBase *e : {static_cast<QsciScintillaBase *>(&w.Editor()), &engine.Engine()}) {
        e->SendScintilla(S::SCI_DOCUMENTEND);
        e->SendScintilla(S::SCI_ADDTEXT, 3, "\r\n\t");
        e->viewport()->repaint();
    }
    Settle();

    // '(' leaves the caret before its partner, Enter moves the partner to a new line indented
    // as the one before, and Backspace takes back the 'x': each round starts on an indented
    // line, and every brace beside the caret has its partner close by.
    const TTypedKey keys[] = {{"'(' auto-close", Qt::Key_ParenLeft, "("},
                              {"Enter auto-indent", Qt::Key_Return, "\r"},
                              {"'x'", Qt::Key_X, "x"},
                              {"Backspace", Qt::Key_Backspace, "\b"}};
    constexpr int KeyCount = sizeof keys / sizeof keys[0];
    TKeyTimes program[KeyCount], bare[KeyCount];
    bool closed = true, indented = true;
    updateUI = charAdded = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < KeyCount; ++k) {
            const QString text = QString::fromLatin1(keys[k].Text);
            TypeKey(&w.Editor(), keys[k].Key, text, braceHighlight, program[k]);
            const sptr_t caret = w.Send(S::SCI_GETCURRENTPOS);
            if (keys[k].Key == Qt::Key_ParenLeft)
                closed = closed && w.Send(S::SCI_GETCHARAT, static_cast<uptr_t>(caret)) == ')';
            if (keys[k].Key == Qt::Key_Return)
                indented =
                    indented && w.Send(S::SCI_GETLINEINDENTATION,
                                       static_cast<uptr_t>(w.Send(S::SCI_LINEFROMPOSITION,
                                                                  static_cast<uptr_t>(caret)))) > 0;
            Settle();
            TypeKey(&engine.Engine(), keys[k].Key, text, {}, bare[k]);
            Settle();
        }
    }
    w.Check("typing");
    // Brace highlighting beside a ')' that nothing opens asks the engine for a match that it
    // seeks back to the start of the document.
    w.Send(S::SCI_DOCUMENTEND);
    w.Editor().SendText(S::SCI_ADDTEXT, 1, ")");
    const double unmatched = TimeMs(braceHighlight);
    engine.Send(S::SCI_DOCUMENTEND);
    engine.Send(S::SCI_ADDTEXT, 1, reinterpret_cast<sptr_t>(")"));
    const sptr_t bareBrace = engine.Send(S::SCI_GETLENGTH) - 1;
    const double bareUnmatched =
        TimeMs([&] { engine.Send(S::SCI_BRACEMATCH, static_cast<uptr_t>(bareBrace)); });
    SetAccessibilityActive(false);
    const std::string where = Label("at end,", mb) + (accessible ? ", a11y on" : ", a11y off");
    Note("typing " + where + ": auto-close " + (closed ? "seen" : "NOT seen") + ", auto-indent " +
         (indented ? "seen" : "NOT seen") + "; " + std::to_string(charAdded) +
         " SCN_CHARADDED and " + std::to_string(updateUI) + " SCN_UPDATEUI for " +
         std::to_string(KeyCount * rounds) + " keys");
    std::vector<double> paint, barePaint;
    for (int k = 0; k < KeyCount; ++k) {
        AddRow("(4) key " + where + ": " + keys[k].Name + ", handling", Median(program[k].Handled),
               Median(bare[k].Handled), "ms", TTargetKind::FigureAtMost, accessible ? 5.0 : 1.0);
        paint.insert(paint.end(), program[k].Painted.begin(), program[k].Painted.end());
        barePaint.insert(barePaint.end(), bare[k].Painted.begin(), bare[k].Painted.end());
    }
    AddRow("(4) key " + where + ": its paint (all keys)", Median(paint), Median(barePaint), "ms");
    // Beside the bare engine's SCI_BRACEMATCH alone at the same place.
    if (!accessible && mb >= 50)
        AddRow("(4) brace highlight beside an unmatched ')' at end, " + std::to_string(mb) + " MB",
               unmatched, bareUnmatched, "ms", TTargetKind::FigureAtMost, 20);
    else if (!accessible)
        AddRow("(4) brace highlight beside an unmatched ')' at end, " + std::to_string(mb) +
                   " MB (info)",
               unmatched, bareUnmatched, "ms");
}

// (4) The first key typed at the end of a document just opened, beside the bare engine, whose
// load leaves no room to grow.
void MeasureFirstKey(const TFiles &files, int mb)
{
    std::vector<double> program, bare;
    for (int run = 0; run < 3; ++run) {
        TKeyTimes p, b;
        {
            TProgram w;
            w.Open(files.Typing(mb));
            w.Send(S::SCI_DOCUMENTEND);
            w.Editor().viewport()->repaint();
            Settle();
            TypeKey(
                &w.Editor(), Qt::Key_X, QStringLiteral("x"),
                [&w] { w.Editor().Behaviours().UpdateUI(); }, p);
            w.Check("typing the first key");
        }
        {
            TBareEngine engine;
            engine.SetLanguage("PHP");
            engine.Load(files.Typing(mb));
            engine.Send(S::SCI_DOCUMENTEND);
            engine.Engine().viewport()->repaint();
            Settle();
            TypeKey(&engine.Engine(), Qt::Key_X, QStringLiteral("x"), {}, b);
        }
        program.push_back(p.Handled.front());
        bare.push_back(b.Handled.front());
    }
    AddRow(Label("(4) first key at end after opening,", mb) + ": handling", Median(program),
           Median(bare), "ms", TTargetKind::FigureAtMost, 2.0);
}

// (5) Fold all on the kept 10 MB window: Ctrl+Shift+click in the fold margin, twice.
void MeasureFoldAll(TProgram &w, TBareEngine &engine)
{
    const sptr_t lines = w.Send(S::SCI_GETLINECOUNT);
    auto visible = [&] { return w.Send(S::SCI_VISIBLEFROMDOCLINE, static_cast<uptr_t>(lines)); };
    const sptr_t shownBefore = visible();
    const int both = S::SCMOD_CTRL | S::SCMOD_SHIFT;
    const double close = TimeMs([&] { w.Editor().Behaviours().MarginClick(0, both, 2); });
    const sptr_t shownClosed = visible();
    const double open = TimeMs([&] { w.Editor().Behaviours().MarginClick(0, both, 2); });
    const sptr_t shownOpen = visible();
    w.Check("folding");
    Note("fold all, 10 MB: visible lines " + std::to_string(shownBefore) + " -> " +
         std::to_string(shownClosed) + " -> " + std::to_string(shownOpen) + " of " +
         std::to_string(lines));

    const double bareClose =
        TimeMs([&] { engine.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_CONTRACT); });
    const sptr_t bareClosed = engine.Send(S::SCI_VISIBLEFROMDOCLINE,
                                          static_cast<uptr_t>(engine.Send(S::SCI_GETLINECOUNT)));
    const double bareOpen = TimeMs([&] { engine.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_EXPAND); });
    if (bareClosed != shownClosed)
        Note("fold all, 10 MB: the bare engine shows " + std::to_string(bareClosed) +
             " lines closed, the program " + std::to_string(shownClosed));
    AddRow("(5) fold all, 10 MB: close all", close, bareClose, "ms", TTargetKind::RatioAtMost, 1.2);
    AddRow("(5) fold all, 10 MB: open all", open, bareOpen, "ms", TTargetKind::RatioAtMost, 1.2);
}

// (8) Files of one long line. A minified style sheet: the generated one with its line breaks
// taken out. A page whose script is one line and runs to the end of the file, so that a key
// typed at the end lands in the script.
QByteArray OneLineCss(qint64 size)
{
    QByteArray bytes = GenerateWebFile(size + size / 8, TWebFileKind::Css);
    bytes.replace("\r\n", "");
    bytes.truncate(size);
    return bytes;
}

// An XML export on one line: records with attributes, text, comments and character data.
QByteArray OneLineXml(qint64 size)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><export>";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "<record id=\"" + QByteArray::number(i) + "\" kind='k" +
                 QByteArray::number(i % 7) + "'><name>Item " + QByteArray::number(i) +
                 "</name><!-- c --><data><![CDATA[a<b&c]]>" + "</data><value unit=\"mm\">" +
                 QByteArray::number(i * 37 % 1000) + "</value></record>";
    bytes.truncate(size);
    return bytes;
}

QByteArray OneLineScriptPage(qint64 size)
{
    QByteArray bytes = "<!DOCTYPE html><html><head><title>x</title><script>";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "var f" + QByteArray::number(i) +
                 "=function(a,b){if(a>b){return a-b;}return [a,b,'s" + QByteArray::number(i % 97) +
                 "'];};";
    bytes.truncate(size);
    return bytes;
}

// Keys "x" typed into the program and into the bare engine in turn, each with its paint.
void TypeXSideBySide(TProgram &w, TBareEngine &engine, int keys, TKeyTimes &program,
                     TKeyTimes &bare)
{
    for (int i = 0; i < keys; ++i) {
        TypeKey(
            &w.Editor(), Qt::Key_X, QStringLiteral("x"),
            [&w] { w.Editor().Behaviours().UpdateUI(); }, program);
        Settle();
        TypeKey(&engine.Engine(), Qt::Key_X, QStringLiteral("x"), {}, bare);
        Settle();
    }
}

// Opening a file until the first key typed into it is handled and painted, by the program
// and by the bare engine, in alternating order.
void MeasureOneLineOpen(const QString &path, const char *language, const std::string &label,
                        int runs)
{
    std::vector<double> program, bare;
    for (int run = 0; run < runs; ++run) {
        TKeyTimes unused;
        const auto programRun = [&] {
            TProgram w;
            program.push_back(TimeMs([&] {
                w.Open(path);
                w.Editor().viewport()->repaint();
                TypeKey(
                    &w.Editor(), Qt::Key_X, QStringLiteral("x"),
                    [&w] { w.Editor().Behaviours().UpdateUI(); }, unused);
            }));
            w.Check("opening a one-line file");
        };
        const auto bareRun = [&] {
            TBareEngine engine;
            engine.SetLanguage(language);
            bare.push_back(TimeMs([&] {
                engine.Load(path);
                engine.Engine().viewport()->repaint();
                TypeKey(&engine.Engine(), Qt::Key_X, QStringLiteral("x"), {}, unused);
            }));
        };
        if (run % 2 == 0) {
            bareRun();
            programRun();
        } else {
            programRun();
            bareRun();
        }
        Settle();
    }
    AddRow("(8) " + label + ": open until a key is handled and painted", Median(program),
           Median(bare), "ms", TTargetKind::RatioAtMost, 1.0);
}

// Keys typed at the end or in the middle of a file of one long line, each with its paint: no
// more than a key on a short line costs (10 ms each at most).
void MeasureOneLineKeys(const QString &path, const char *language, const std::string &label,
                        int keys, bool middle)
{
    TProgram w;
    w.Open(path);
    TBareEngine engine;
    engine.SetLanguage(language);
    engine.Load(path);
    for (QsciScintillaBase *e : {static_cast<QsciScintillaBase *>(&w.Editor()), &engine.Engine()}) {
        if (middle)
            e->SendScintilla(S::SCI_GOTOPOS, e->SendScintilla(S::SCI_GETLENGTH) / 2);
        else
            e->SendScintilla(S::SCI_DOCUMENTEND);
        e->viewport()->repaint();
    }
    Settle();
    TKeyTimes program, bare;
    TypeXSideBySide(w, engine, keys, program, bare);
    w.Check("typing into a one-line file");
    const std::string where = middle ? ": key in the middle, " : ": key at the end, ";
    // The first key in the middle puts the far side of the line aside: once, but within the
    // same budget as any key.
    if (middle)
        AddRow("(8) " + label + ": first key in the middle, handling and paint",
               program.Handled.front() + program.Painted.front(),
               bare.Handled.front() + bare.Painted.front(), "ms", TTargetKind::FigureAtMost, 10.0);
    AddRow("(8) " + label + where + "handling", Median(program.Handled), Median(bare.Handled), "ms",
           TTargetKind::FigureAtMost, 10.0);
    AddRow("(8) " + label + where + "its paint", Median(program.Painted), Median(bare.Painted),
           "ms", TTargetKind::FigureAtMost, 10.0);
}

// A PHP array on one line, as generated font metrics and translation tables hold them, of
// about size bytes: "$name=array(32=>278,33=>278,...);".
QByteArray PhpArrayLine(const char *name, qint64 size, int salt)
{
    QByteArray line = QByteArray("$") + name + "=array(";
    for (int i = 0; line.size() < size - 3; ++i)
        line += QByteArray::number(i) + "=>" + QByteArray::number((i * 37 + salt) % 1000) + ',';
    line.chop(1);
    return line + ");";
}

// Files of several long lines: one like a font's metrics of the tcpdf kind (a 1 MB array line
// followed by a 500 KB one, between short lines), six lines of 500 KB, and fifty lines of 1 MB.
QByteArray FontMetricsPhp()
{
    return "<?php\n$type='cidfont0';\n$name='Font';\n$up=-130;\n$ut=40;\n$dw=1000;\n" +
           PhpArrayLine("cw", MB, 0) + '\n' + PhpArrayLine("cbbox", MB / 2, 7) +
           "\n$enc='';\n$cidinfo=array('Registry'=>'Adobe');\n?>\n";
}

QByteArray LongLines(int lines, qint64 lineSize, bool php)
{
    QByteArray bytes = php ? "<?php\n" : "";
    for (int i = 0; i < lines; ++i)
        bytes += PhpArrayLine(("a" + std::to_string(i)).c_str(), lineSize, i) + '\n';
    return php ? bytes + "?>\n" : bytes;
}

// Keys typed at the end of one long line of a file of several (line counted from 0) with
// other long lines in view, each with its paint.
void MeasureKeysAmongLongLines(const QString &path, int line, const std::string &label, int keys)
{
    TProgram w;
    w.Open(path);
    TBareEngine engine;
    engine.SetLanguage("PHP");
    engine.Load(path);
    for (QsciScintillaBase *e : {static_cast<QsciScintillaBase *>(&w.Editor()), &engine.Engine()}) {
        e->SendScintilla(S::SCI_GOTOPOS, e->SendScintilla(S::SCI_GETLINEENDPOSITION, line));
        e->SendScintilla(S::SCI_SETFIRSTVISIBLELINE, 0);
        e->viewport()->repaint();
    }
    Settle();
    TKeyTimes program, bare;
    TypeXSideBySide(w, engine, keys, program, bare);
    w.Check("typing among long lines");
    AddRow("(9) " + label + ", handling", Median(program.Handled), Median(bare.Handled), "ms",
           TTargetKind::FigureAtMost, 10.0);
    AddRow("(9) " + label + ", its paint", Median(program.Painted), Median(bare.Painted), "ms",
           TTargetKind::FigureAtMost, 10.0);
}

// Page Down and Page Up in turn through a file of long lines (fifty lines are little more than
// a screen: each press shows another page), then scrolls to the right by a screen at a time,
// each with its paint.
void MeasureScrollingLongLines(const QString &path, const char *language, const std::string &label,
                               int presses)
{
    TProgram w;
    w.Open(path);
    TBareEngine engine;
    engine.SetLanguage(language);
    engine.Load(path);
    const std::function<void()> braceHighlight = [&w] { w.Editor().Behaviours().UpdateUI(); };
    TKeyTimes program, bare, programRight, bareRight;
    for (QsciScintillaBase *e : {static_cast<QsciScintillaBase *>(&w.Editor()), &engine.Engine()})
        e->viewport()->repaint();
    Settle();
    for (int i = 0; i < presses; ++i) {
        const Qt::Key key = i % 2 == 0 ? Qt::Key_PageDown : Qt::Key_PageUp;
        TypeKey(&w.Editor(), key, QString(), braceHighlight, program);
        Settle();
        TypeKey(&engine.Engine(), key, QString(), {}, bare);
        Settle();
    }
    // A screen to the right: what a drag of the scroll bar or a wheel turned far does.
    const auto scrollRight = [](QsciScintillaBase *e, TKeyTimes &times) {
        const double start = NowMs();
        e->SendScintilla(S::SCI_SETXOFFSET,
                         e->SendScintilla(S::SCI_GETXOFFSET) + e->viewport()->width());
        const double handled = NowMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        times.Handled.push_back(handled - start);
        times.Painted.push_back(NowMs() - handled);
    };
    for (int i = 0; i < presses; ++i) {
        scrollRight(&w.Editor(), programRight);
        Settle();
        scrollRight(&engine.Engine(), bareRight);
        Settle();
    }
    w.Check("scrolling through long lines");
    AddRow("(9) " + label + ": Page Down/Up, handling", Median(program.Handled),
           Median(bare.Handled), "ms", TTargetKind::FigureAtMost, 10.0);
    AddRow("(9) " + label + ": Page Down/Up, its paint", Median(program.Painted),
           Median(bare.Painted), "ms", TTargetKind::FigureAtMost, 10.0);
    AddRow("(9) " + label + ": a screen to the right, handling", Median(programRight.Handled),
           Median(bareRight.Handled), "ms", TTargetKind::FigureAtMost, 10.0);
    AddRow("(9) " + label + ": a screen to the right, its paint", Median(programRight.Painted),
           Median(bareRight.Painted), "ms", TTargetKind::FigureAtMost, 10.0);
}

// (6) Peak memory, each figure from a fresh process: a PHP file and a plain-text file of the
// same size.
void MeasureMemory(const std::string &self, const TFiles &files, int mb)
{
    auto peak = [&](const char *kind, const QString &path) {
        const TChild child =
            Spawn({self, "--memory-child", kind,
                   path.isEmpty() ? std::string("-") : QFile::encodeName(path).toStdString()});
        return static_cast<double>(std::atoll(child.Out.c_str()));
    };
    const double size = static_cast<double>(mb * MB);
    const double empty = std::min(peak("quarn", {}), peak("quarn", {}));
    const double bareEmpty = std::min(peak("bare", {}), peak("bare", {}));
    const struct {
        const char *Kind;
        const char *Bare; // the bare engine's memory child with the matching lexer
        QString Path;
    } cases[] = {{"PHP", "bare", files.Php(mb)}, {"plain text", "bare-text", files.Text(mb)}};
    for (const auto &c : cases) {
        const double loaded = peak("quarn", c.Path);
        const double bareLoaded = peak(c.Bare, c.Path);
        Note("peak memory (VmHWM), " + std::string(c.Kind) + ": program empty " +
             Format("%.1f", empty / MB) + " MB, with " + std::to_string(mb) + " MB open " +
             Format("%.1f", loaded / MB) + " MB; bare engine " + Format("%.1f", bareEmpty / MB) +
             " MB and " + Format("%.1f", bareLoaded / MB) + " MB");
        AddRow(
            Label(("(6) peak memory above empty, B/file B, " + std::string(c.Kind) + ",").c_str(),
                  mb),
            (loaded - empty) / size, (bareLoaded - bareEmpty) / size, "B/B",
            TTargetKind::FigureAtMost, 2.5);
    }
}

// (7) Start-up to the first paint, as whole processes, interleaved; many rounds, since a start
// takes some 60 ms and the machine's speed wanders by more than the difference measured.
void MeasureStartup(const std::string &self, int rounds)
{
    const std::string bare =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/bare_window";
    std::vector<double> program, baseline, programWall, baselineWall;
    Spawn({self, "--startup-child"});
    Spawn({bare});
    for (int i = 0; i < rounds; ++i) {
        const TChild p = Spawn({self, "--startup-child"});
        const TChild b = Spawn({bare});
        program.push_back(p.Ms);
        baseline.push_back(b.Ms);
        programWall.push_back(p.WallMs);
        baselineWall.push_back(b.WallMs);
    }
    Note("start-up: program " + Format("%.1f", Median(program)) + " ms (spread " +
         Format("%.1f", Spread(program)) + "), bare window " + Format("%.1f", Median(baseline)) +
         " ms (spread " + Format("%.1f", Spread(baseline)) + "); wall clock " +
         Format("%.1f", Median(programWall)) + " and " + Format("%.1f", Median(baselineWall)) +
         " ms");
    AddRow("(7) start-up to first paint (process)", Median(program), Median(baseline), "ms",
           TTargetKind::RatioAtMost, 1.15);
}

void MakeFiles(const TFiles &files, bool quick)
{
    const TClock::time_point start = TClock::now();
    std::vector<int> sizes = {1, 10};
    if (!quick)
        sizes.push_back(50);
    for (int mb : sizes)
        WriteFile(files.Php(mb), GenerateWebFile(mb * MB), false);
    WriteFile(files.Php(20), GenerateWebFile(20 * MB), false);
    WriteFile(files.Css(1), GenerateWebFile(1 * MB, TWebFileKind::Css), false);
    WriteFile(files.Css(20), GenerateWebFile(20 * MB, TWebFileKind::Css), false);
    for (int mb : sizes)
        if (mb >= 10)
            WriteFile(files.Typing(mb),
                      GenerateWebFile(mb * MB, TWebFileKind::Php, TWebFileEnd::InsidePhp), false);
    for (int mb : sizes)
        WriteFile(files.Text(mb), GenerateWebFile(mb * MB, TWebFileKind::PlainText), false);
    ::sync();
    std::fprintf(stderr, "files made in %.1f s\n",
                 std::chrono::duration<double>(TClock::now() - start).count());
}

int GenerateOne(char *argv[])
{
    const std::string kind = argv[2];
    const qint64 size = std::atoll(argv[3]);
    QByteArray bytes;
    if (kind == "php")
        bytes = GenerateWebFile(size);
    else if (kind == "php-open")
        bytes = GenerateWebFile(size, TWebFileKind::Php, TWebFileEnd::InsidePhp);
    else if (kind == "css")
        bytes = GenerateWebFile(size, TWebFileKind::Css);
    else if (kind == "text")
        bytes = GenerateWebFile(size, TWebFileKind::PlainText);
    else
        return 2;
    WriteFile(QFile::decodeName(argv[4]), bytes, false);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0)
        return GenerateOne(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    if (argc >= 2 && std::strcmp(argv[1], "--startup-child") == 0)
        return StartupChild(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "--memory-child") == 0)
        return MemoryChild(argc, argv);

    bool quick = false;
    QString dir;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--wall") == 0) {
            WallClock = true;
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QFile::decodeName(argv[++i]);
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
        } else {
            std::fprintf(stderr,
                         "usage: bench_perf [--quick] [--wall] [--dir DIR] "
                         "[--only startup,memory,open,text,typing,oneline,manylines,switch]\n");
            return 2;
        }
    }
    const auto runs = [&only](const char *part) {
        return only.isEmpty() || only.contains(QLatin1String(part));
    };

    // Everything, child processes included, runs on the processor the run started on. On a
    // virtual machine one processor can be much slower than another for minutes at a time,
    // and a process would otherwise land on either: two starts of the same program then
    // differ by more than the program and the bare window do.
    const int cpu = sched_getcpu();
    if (cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            Note("the run and its child processes are held on processor " + std::to_string(cpu));
    }
    const TClock::time_point start = TClock::now();
    const std::string machineAtStart = MachineNote();
    QApplication app(argc, argv);
    const std::string self =
        QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_perf-XXXXXX")
                                     : dir + QStringLiteral("/bench_perf-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "bench_perf: cannot make a directory for the files\n");
        return 2;
    }
    const TFiles files{temp.path()};

    MakeFiles(files, quick);

    if (runs("startup")) {
        std::fprintf(stderr, "start-up...\n");
        MeasureStartup(self, 25);
    }
    if (runs("memory")) {
        std::fprintf(stderr, "memory...\n");
        MeasureMemory(self, files, quick ? 10 : 50);
    }

    const std::vector<int> sizes = quick ? std::vector<int>{1, 10} : std::vector<int>{1, 10, 50};
    if (runs("open")) {
        std::unique_ptr<TProgram> window10;
        std::unique_ptr<TBareEngine> bare10;
        for (int mb : sizes) {
            std::fprintf(stderr, "open and save, %d MB...\n", mb);
            MeasureOpenAndSave(files, mb, mb >= 50 ? 5 : mb >= 10 ? 7 : 15, window10, bare10);
        }
        CountNotifications(files, 10);
        std::fprintf(stderr, "fold all...\n");
        MeasureFoldAll(*window10, *bare10);
    }
    if (runs("text")) {
        for (int mb : sizes) {
            std::fprintf(stderr, "open plain text, %d MB...\n", mb);
            MeasureTextOpen(files, mb, mb >= 50 ? 7 : 15);
        }
    }

    if (runs("typing")) {
        std::fprintf(stderr, "typing...\n");
        for (int mb : quick ? std::vector<int>{10} : std::vector<int>{10, 50})
            for (bool accessible : {false, true})
                MeasureTyping(files, mb, accessible, 8);
        MeasureFirstKey(files, quick ? 10 : 50);
    }

    if (runs("oneline")) {
        std::fprintf(stderr, "one-line files...\n");
        const QString css = files.Dir + QStringLiteral("/minified-2.css");
        const QString page = files.Dir + QStringLiteral("/script-5.html");
        const QString xml = files.Dir + QStringLiteral("/export-20.xml");
        WriteFile(css, OneLineCss(2 * MB), false);
        WriteFile(page, OneLineScriptPage(5 * MB), false);
        WriteFile(xml, OneLineXml(20 * MB), false);
        MeasureOneLineOpen(css, "CSS", "2 MB one-line .css", 5);
        for (bool middle : {false, true}) {
            MeasureOneLineKeys(css, "CSS", "2 MB one-line .css", 5, middle);
            MeasureOneLineKeys(page, "PHP", "5 MB one-line <script> in .html", 5, middle);
            MeasureOneLineKeys(xml, "PHP", "20 MB one-line .xml", 5, middle);
        }
    }

    if (runs("manylines")) {
        std::fprintf(stderr, "files of several long lines...\n");
        const QString font = files.Dir + QStringLiteral("/fontmetrics.php");
        const QString six = files.Dir + QStringLiteral("/six-lines.php");
        const QString fiftyText = files.Dir + QStringLiteral("/fifty-lines.txt");
        const QString fiftyPhp = files.Dir + QStringLiteral("/fifty-lines.php");
        WriteFile(font, FontMetricsPhp(), false);
        WriteFile(six, LongLines(6, MB / 2, true), false);
        WriteFile(fiftyText, LongLines(50, MB, false), false);
        WriteFile(fiftyPhp, LongLines(50, MB, true), false);
        MeasureKeysAmongLongLines(font, 6,
                                  "1 MB array line, then 500 KB: key at the end of the first", 5);
        MeasureKeysAmongLongLines(six, 4, "six lines of 500 KB: key at the end of the fourth", 5);
        MeasureScrollingLongLines(fiftyText, "null", "50 lines of 1 MB, .txt", 5);
        MeasureScrollingLongLines(fiftyPhp, "PHP", "50 lines of 1 MB, .php", 5);
    }

    if (runs("switch")) {
        std::fprintf(stderr, "switching...\n");
        const TSwitchTimes small = MeasureSwitch(files, 1, 10);
        const TSwitchTimes large = MeasureSwitch(files, 20, 10);
        AddRow("(3) switch 20 MB vs 1 MB, carets at start", large.AtStart, small.AtStart, "ms",
               TTargetKind::RatioAtMost, 2.0);
        AddRow("(3) switch 20 MB vs 1 MB, carets at end", large.AtEnd, small.AtEnd, "ms",
               TTargetKind::RatioAtMost, 2.0);
    }

    Note("whole run " +
         Format("%.0f", std::chrono::duration<double>(TClock::now() - start).count()) +
         " s; machine at start: " + machineAtStart);
    const int failures = CountFailures();
    PrintTable(MachineNote() + (WallClock ? "; times by the wall clock"
                                          : "; times: CPU time of the work (saves: wall clock)"),
               failures);
    return failures == 0 ? 0 : 1;
}
