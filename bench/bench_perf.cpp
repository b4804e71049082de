// The whole program on large web files, each figure beside a bare engine doing the same work in
// the same run: open until coloured, save, the first paint after a save, tab switches, one typed
// key, fold all, peak memory and start-up. Prints one table with each target.
//
//   bench_perf [--quick] [--wall] [--dir DIR]
//
// --quick leaves out the 50 MB file (peak memory is then taken with the 10 MB one); --wall takes
// every time by the wall clock instead of by CPU time (see WallClock below); DIR is where
// the generated files go (a temporary directory by default; it should be on a real disk, since
// saves are compared with a write and fsync).
//
// The program re-runs itself for the figures that need a fresh process:
//   bench_perf --startup-child          start-up until the editor's first paint, then exit
//   bench_perf --memory-child quarn|bare PATH|-   peak memory with one file open (or none)
// and writes one generated file on its own:
//   bench_perf --generate php|php-open|css|text BYTES PATH
#include "app/MainForm.h"
#include "app/QtPrompts.h"
#include "bench/gen_webfile.h"
#include "documents/FileCommands.h"
#include "documents/Prompts.h"
#include "editor/FoldProperties.h"
#include "editor/LanguageDefinition.h"
#include "editor/TSciBehaviours.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"
#include "help/Desktop.h"
#include "help/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using S = QsciScintillaBase;
using TClock = std::chrono::steady_clock;

namespace {

constexpr qint64 MB = 1024 * 1024;
constexpr int WindowLeft = 192, WindowTop = 114, WindowWidth = 870, WindowHeight = 640;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Work done in this process is timed by default with the CPU time of the thread doing it: the
// machine is shared, and a wall clock would count the time other processes held the CPU. With
// --wall every figure is wall-clock time. Saves always are: they wait for the disk.
bool WallClock = false;

double WallNowMs()
{
    return std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count();
}

double NowMs()
{
    if (WallClock)
        return WallNowMs();
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

template <typename F> double TimeMs(F &&f)
{
    const double start = NowMs();
    f();
    return NowMs() - start;
}

template <typename F> double TimeWallMs(F &&f)
{
    const double start = WallNowMs();
    f();
    return WallNowMs() - start;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return NaN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Spread(const std::vector<double> &v)
{
    if (v.empty())
        return NaN;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo;
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::string ReadTextFile(const char *path)
{
    std::string text;
    if (FILE *f = std::fopen(path, "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A "Name:  1234 kB" field of /proc/self/status, in bytes.
qint64 StatusBytes(const char *field)
{
    const std::string status = ReadTextFile("/proc/self/status");
    const size_t at = status.find(std::string(field) + ":");
    if (at == std::string::npos)
        return -1;
    return std::atoll(status.c_str() + at + std::strlen(field) + 1) * 1024;
}

std::string MachineNote()
{
    const std::string cpuinfo = ReadTextFile("/proc/cpuinfo");
    std::string model = "unknown CPU";
    const size_t at = cpuinfo.find("model name");
    if (at != std::string::npos) {
        const size_t colon = cpuinfo.find(':', at);
        model = cpuinfo.substr(colon + 2, cpuinfo.find('\n', colon) - colon - 2);
    }
    std::string load = ReadTextFile("/proc/loadavg");
    load = load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
    return "nproc " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + ", " + model +
           ", Qt " + qVersion() + ", load average " + load;
}

// ---------------------------------------------------------------------------------------------
// The table.

enum class TTargetKind { None, RatioAtMost, FigureAtMost };

struct TRow {
    std::string Name;
    double Figure;
    double Baseline;
    std::string Unit;
    TTargetKind Kind;
    double Limit;
};

std::vector<TRow> Rows;
std::vector<std::string> Notes;

void AddRow(std::string name, double figure, double baseline, std::string unit,
            TTargetKind kind = TTargetKind::None, double limit = 0)
{
    Rows.push_back({std::move(name), figure, baseline, std::move(unit), kind, limit});
}

void Note(const std::string &text)
{
    Notes.push_back(text);
    std::fprintf(stderr, "  %s\n", text.c_str());
}

std::string Format(const char *format, double value)
{
    if (std::isnan(value))
        return "-";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Figure(double value, const std::string &unit)
{
    if (std::isnan(value))
        return "-";
    const char *format = std::fabs(value) >= 100 ? "%.0f" : std::fabs(value) >= 10 ? "%.1f"
                         : std::fabs(value) >= 1 ? "%.2f" : "%.3f";
    return Format(format, value) + " " + unit;
}

void PrintTable(const std::string &machine, int failures)
{
    std::printf("\n%-44s %13s %13s %8s %12s %6s\n", "measurement", "figure", "baseline", "ratio",
                "target", "result");
    std::printf("%s\n", std::string(101, '-').c_str());
    for (const TRow &row : Rows) {
        const double ratio = row.Figure / row.Baseline;
        std::string target = "-", result = "-";
        if (row.Kind == TTargetKind::RatioAtMost) {
            target = "<= " + Format("%.2f", row.Limit) + "x";
            result = ratio <= row.Limit ? "pass" : "FAIL";
        } else if (row.Kind == TTargetKind::FigureAtMost) {
            target = "<= " + Figure(row.Limit, row.Unit);
            result = row.Figure <= row.Limit ? "pass" : "FAIL";
        }
        std::printf("%-44s %13s %13s %8s %12s %6s\n", row.Name.c_str(),
                    Figure(row.Figure, row.Unit).c_str(), Figure(row.Baseline, row.Unit).c_str(),
                    Format("%.2fx", ratio).c_str(), target.c_str(), result.c_str());
    }
    std::printf("%s\n", std::string(101, '-').c_str());
    std::printf("machine: %s\n", machine.c_str());
    std::printf("%d target(s) missed\n", failures);
    if (!Notes.empty()) {
        std::printf("\nnotes:\n");
        for (const std::string &note : Notes)
            std::printf("  %s\n", note.c_str());
    }
}

int CountFailures()
{
    int failures = 0;
    for (const TRow &row : Rows) {
        const double ratio = row.Figure / row.Baseline;
        if ((row.Kind == TTargetKind::RatioAtMost && !(ratio <= row.Limit)) ||
            (row.Kind == TTargetKind::FigureAtMost && !(row.Figure <= row.Limit)))
            ++failures;
    }
    return failures;
}

// ---------------------------------------------------------------------------------------------
// The program, with services that never wait for a user.

class TBenchPrompts : public IPrompts {
public:
    QStringList Boxes;
    bool Execute(TFileDialog &dialog) override
    {
        Boxes << QStringLiteral("file dialog: ") + dialog.Title;
        return false;
    }
    TMsgAnswer Show(const TMessageBox &box) override
    {
        Boxes << box.Text;
        return box.Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::No;
    }
};

class TBenchDesktop : public IDesktop {
public:
    void OpenFile(const QString &) override {}
};

class TProgram {
public:
    TProgram()
    {
        TServices services;
        services.Prompts = &FPrompts;
        services.Desktop = &FDesktop;
        services.ExecutableDir = QCoreApplication::applicationDirPath();
        FWindow = std::make_unique<TfMain>(services);
        FWindow->setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
        FWindow->show();
        Settle();
    }

    TfMain &W() { return *FWindow; }
    TScintilla &Editor() { return *FWindow->sMain; }
    sptr_t Send(unsigned msg, uptr_t wParam = 0, sptr_t lParam = 0)
    {
        return Editor().Send(msg, wParam, lParam);
    }

    // Nothing the benchmark does may raise a message box: a figure taken past one means
    // nothing.
    void Check(const char *what)
    {
        if (FPrompts.Boxes.isEmpty())
            return;
        std::fprintf(stderr, "bench_perf: %s raised \"%s\"\n", what,
                     FPrompts.Boxes.join(QStringLiteral("\", \"")).toLocal8Bit().constData());
        std::exit(2);
    }

    double Open(const QString &path)
    {
        const double ms = TimeMs([&] { W().FileCommands().OpenDocument(path); });
        Check("opening a file");
        return ms;
    }

private:
    TBenchPrompts FPrompts;
    TBenchDesktop FDesktop;
    std::unique_ptr<TfMain> FWindow;
};

// ---------------------------------------------------------------------------------------------
// The bare engine: the same lexer, keywords and lexer properties, and nothing else.

const TSciLangItem *FindLanguage(const char *name)
{
    for (const TSciLangItem &item : DesignLanguageList())
        if (std::strcmp(item.Name, name) == 0)
            return &item;
    return nullptr;
}

const char *LexerOf(const char *language)
{
    if (const TSciLangItem *item = FindLanguage(language))
        return item->Lexer;
    if (std::strcmp(language, "PHP") == 0)
        return "hypertext";
    if (std::strcmp(language, "CSS") == 0)
        return "css";
    return "null";
}

class TBareEngine {
public:
    TBareEngine()
    {
        FEngine = new QsciScintillaBase;
        FWindow.setCentralWidget(FEngine);
        FWindow.setGeometry(WindowLeft, WindowTop, WindowWidth, WindowHeight);
        FWindow.show();
        Send(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
        Settle();
    }

    QsciScintillaBase &Engine() { return *FEngine; }
    sptr_t Send(unsigned msg, uptr_t wParam = 0, sptr_t lParam = 0)
    {
        return FEngine->SendScintilla(msg, static_cast<unsigned long>(wParam),
                                      static_cast<long>(lParam));
    }
    void SendText(unsigned msg, uptr_t wParam, const char *text)
    {
        FEngine->SendScintilla(msg, static_cast<unsigned long>(wParam), text);
    }

    void SetLanguage(const char *language)
    {
        const char *lexer = LexerOf(language);
        SendText(S::SCI_SETLEXERLANGUAGE, 0, lexer);
        for (const TSciProperty &property : FoldProperties)
            FEngine->SendScintilla(S::SCI_SETPROPERTY, property.Key, property.Value);
        if (std::strcmp(lexer, "hypertext") == 0)
            FEngine->SendScintilla(S::SCI_SETPROPERTY, "html.tags.case.sensitive", "0");
        if (const TSciLangItem *item = FindLanguage(language)) {
            for (const TSciKeywords &list : item->Keywords) {
                QByteArray words;
                for (const char *word : list.Keywords) {
                    if (!words.isEmpty())
                        words += ' ';
                    words += word;
                }
                SendText(S::SCI_SETKEYWORDS, static_cast<uptr_t>(list.KeywordListNumber),
                         words.constData());
            }
        }
    }

    // The whole file in one piece, then the whole document coloured. The insertion is not
    // notified: the engine's Qt layer would convert all of the text to report it, which is no
    // part of what the engine needs to do.
    void Load(const QString &path)
    {
        const QByteArray bytes = ReadWhole(path);
        Send(S::SCI_SETMODEVENTMASK, 0);
        Send(S::SCI_ALLOCATE, static_cast<uptr_t>(bytes.size()) + 1);
        Send(S::SCI_ADDTEXT, static_cast<uptr_t>(bytes.size()),
             reinterpret_cast<sptr_t>(bytes.constData()));
        Send(S::SCI_EMPTYUNDOBUFFER);
        Send(S::SCI_SETMODEVENTMASK, S::SC_MODEVENTMASKALL);
        Send(S::SCI_COLOURISE, 0, -1);
        Send(S::SCI_GOTOPOS, 0);
    }

    static QByteArray ReadWhole(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            std::perror("bench_perf: read");
            std::exit(2);
        }
        QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
        bytes.truncate(done);
        return bytes;
    }

private:
    QMainWindow FWindow;
    QsciScintillaBase *FEngine;
};

// ---------------------------------------------------------------------------------------------
// Files and child processes.

void WriteFile(const QString &path, const QByteArray &bytes, bool sync)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size() ||
        (sync && ::fsync(fd) != 0)) {
        std::perror("bench_perf: write");
        std::exit(2);
    }
    ::close(fd);
}

struct TChild {
    double Ms = 0;      // as the figures are taken: CPU time, or wall time with --wall
    double WallMs = 0;  // from the spawn to the reaped exit
    double CpuMs = 0;   // user and system time of the child
    int Status = -1;
    std::string Out;
};

// Runs a program to its end.
TChild Spawn(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        std::perror("bench_perf: pipe");
        std::exit(2);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    TChild child;
    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::close(out[1]);
    if (error == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            child.Out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        child.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        auto ms = [](const timeval &t) {
            return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
        };
        child.CpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    child.WallMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    child.Ms = WallClock ? child.WallMs : child.CpuMs;
    ::close(out[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0 || child.Status != 0) {
        std::fprintf(stderr, "bench_perf: %s failed (%s)\n", arguments[0].c_str(),
                     error ? std::strerror(error) : ("status " + std::to_string(child.Status)).c_str());
        std::exit(2);
    }
    return child;
}

// Waits for the first paint of a widget.
class TFirstPaint : public QObject {
public:
    bool Painted = false;

    void WaitFor(QWidget *widget)
    {
        widget->installEventFilter(this);
        for (int i = 0; i < 1000 && !Painted; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        widget->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The program's own start-up, as main() does it, up to the editor's first paint. The command
// line is left out: this process's own arguments are not a file to open.
int StartupChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QLatin1String(TfMain::ApplicationTitle));
    QApplication::setApplicationDisplayName(QLatin1String(TfMain::ApplicationTitle));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quarn.Quarn"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/app/quarn-48.png"));
    icon.addFile(QStringLiteral(":/app/quarn-256.png"));
    QApplication::setWindowIcon(icon);

    TQtPrompts prompts;
    TQtDesktop desktop;
    TServices services;
    services.Prompts = &prompts;
    services.Desktop = &desktop;
    services.ExecutableDir = QCoreApplication::applicationDirPath();

    TfMain fMain(services);
    prompts.SetOwner(&fMain);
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
    const bool bare = std::strcmp(argv[2], "bare") == 0;
    const QString path = std::strcmp(argv[3], "-") == 0 ? QString() : QFile::decodeName(argv[3]);
    QApplication app(argc, argv);
    std::unique_ptr<TProgram> program;
    std::unique_ptr<TBareEngine> engine;
    QWidget *viewport;
    if (bare) {
        engine = std::make_unique<TBareEngine>();
        engine->SetLanguage("PHP");
        viewport = engine->Engine().viewport();
        if (!path.isEmpty()) {
            // In chunks as the program reads, so that no whole copy of the file counts.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            ::fstat(fd, &st);
            engine->Send(S::SCI_SETMODEVENTMASK, 0);
            engine->Send(S::SCI_ALLOCATE, static_cast<uptr_t>(st.st_size) + 1);
            std::vector<char> buffer(TSciStreamDefault::ChunkSize);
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
    QString Typing() const { return Dir + QStringLiteral("/typing-10.php"); }
    QString Text() const { return Dir + QStringLiteral("/plain-10.txt"); }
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
void MeasureOpenAndSave(const TFiles &files, int mb, int runs,
                        std::unique_ptr<TProgram> &keep, std::unique_ptr<TBareEngine> &keepBare)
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
    Note(Label("open", mb) + ": runs (ms) program " + Format("%.1f", Median(program)) +
         " spread " + Format("%.1f", Spread(program)) + ", bare " + Format("%.1f", Median(bare)) +
         " spread " + Format("%.1f", Spread(bare)) + ", coloured bytes in the last KB " +
         std::to_string(ColouredTail(w.Editor())) + " (bare " +
         std::to_string(ColouredTail(lastBare->Engine())) + ")");
    AddRow(Label("(1) open .php until coloured,", mb), Median(program), Median(bare), "ms",
           TTargetKind::RatioAtMost, 1.15);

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

// A plain-text file through the same open path: the "null" language, no lexing.
void MeasureTextOpen(const TFiles &files)
{
    std::vector<double> program, bare;
    for (int run = 0; run < 3; ++run) {
        TProgram window;
        TBareEngine engine;
        engine.SetLanguage("null");
        program.push_back(window.Open(files.Text()));
        bare.push_back(TimeMs([&] { engine.Load(files.Text()); }));
    }
    AddRow("(1) open .txt, 10 MB (info)", Median(program), Median(bare), "ms");
}

// How many modification notifications colouring a document sends (counted on the bare engine,
// which does nothing with them).
void CountNotifications(const TFiles &files, int mb)
{
    TBareEngine engine;
    engine.SetLanguage("PHP");
    long long count = 0;
    QObject::connect(&engine.Engine(), &QsciScintillaBase::SCN_MODIFIED,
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
            languagesFollow = languagesFollow && w.Editor().SelectedLanguage() ==
                                                     QLatin1String(back ? "PHP" : "CSS");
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
        AddRow(Label(("(3) switch + repaint, carets at " + std::string(placement) + ",").c_str(),
                     mb),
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

// (4) One typed key at the end of a 10 MB PHP document: '(' (auto-close) and Enter
// (auto-indent), each a real key press and release delivered to the editor. The engine raises
// SCN_UPDATEUI, on which brace highlighting runs, only while it paints; so that the handling
// of a key can be told apart from drawing pixels, brace highlighting is run once more by hand
// right after the key events, and the paint that follows is timed on its own.
void MeasureTyping(const TFiles &files, int keys)
{
    TProgram w;
    w.Open(files.Typing());
    TBareEngine engine;
    engine.SetLanguage("PHP");
    engine.Load(files.Typing());
    Settle();

    int updateUI = 0, charAdded = 0;
    bool timing = false;
    QObject::connect(&w.Editor(), &QsciScintillaBase::SCN_UPDATEUI,
                     [&](int) { updateUI += timing; });
    QObject::connect(&w.Editor(), &QsciScintillaBase::SCN_CHARADDED,
                     [&](int) { charAdded += timing; });

    struct TKeyTimes {
        std::vector<double> Events, Handled, Shown;
    };
    auto type = [&timing](QWidget *target, Qt::Key key, const QString &text,
                          const std::function<void()> &afterKey, TKeyTimes &times) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        timing = true;
        const double start = NowMs();
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        const double sent = NowMs();
        if (afterKey)
            afterKey();
        const double handled = NowMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double shown = NowMs();
        timing = false;
        times.Events.push_back(sent - start);
        times.Handled.push_back(handled - start);
        times.Shown.push_back(shown - start);
    };
    const std::function<void()> braceHighlight = [&w] { w.Editor().Behaviours().UpdateUI(); };
    w.Send(S::SCI_GOTOPOS, static_cast<uptr_t>(w.Send(S::SCI_GETLENGTH)));
    engine.Send(S::SCI_GOTOPOS, static_cast<uptr_t>(engine.Send(S::SCI_GETLENGTH)));
    w.Editor().viewport()->repaint();
    engine.Engine().viewport()->repaint();
    Settle();

    TKeyTimes paren, enter, bareParen, bareEnter;
    bool closed = true, indented = true;
    for (int i = 0; i < keys; ++i) {
        type(&w.Editor(), Qt::Key_ParenLeft, QStringLiteral("("), braceHighlight, paren);
        const sptr_t caret = w.Send(S::SCI_GETCURRENTPOS);
        closed = closed && w.Send(S::SCI_GETCHARAT, static_cast<uptr_t>(caret)) == ')';
        Settle();
        type(&w.Editor(), Qt::Key_Return, QStringLiteral("\r"), braceHighlight, enter);
        const sptr_t line =
            w.Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(w.Send(S::SCI_GETCURRENTPOS)));
        indented = indented && w.Send(S::SCI_GETLINEINDENTATION, static_cast<uptr_t>(line)) > 0;
        Settle();
        type(&engine.Engine(), Qt::Key_ParenLeft, QStringLiteral("("), {}, bareParen);
        Settle();
        type(&engine.Engine(), Qt::Key_Return, QStringLiteral("\r"), {}, bareEnter);
        Settle();
    }
    w.Check("typing");
    Note("typing: auto-close " + std::string(closed ? "seen" : "NOT seen") + ", auto-indent " +
         (indented ? "seen" : "NOT seen") + "; " + std::to_string(charAdded) +
         " SCN_CHARADDED and " + std::to_string(updateUI) + " SCN_UPDATEUI within " +
         std::to_string(2 * keys) + " timed keys");
    auto both = [](const std::vector<double> &a, const std::vector<double> &b) {
        std::vector<double> all = a;
        all.insert(all.end(), b.begin(), b.end());
        return Median(all);
    };
    AddRow("(4) key at end, 10 MB: '(' key events", Median(paren.Events),
           Median(bareParen.Events), "ms");
    AddRow("(4) key at end, 10 MB: Enter key events", Median(enter.Events),
           Median(bareEnter.Events), "ms");
    AddRow("(4) key at end, 10 MB: '(' with its paint", Median(paren.Shown),
           Median(bareParen.Shown), "ms");
    AddRow("(4) key at end, 10 MB: Enter with its paint", Median(enter.Shown),
           Median(bareEnter.Shown), "ms");
    AddRow("(4) key at end, 10 MB: handling per key", both(paren.Handled, enter.Handled),
           both(bareParen.Handled, bareEnter.Handled), "ms", TTargetKind::FigureAtMost, 1.0);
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

    const double bareClose = TimeMs([&] { engine.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_CONTRACT); });
    const double bareOpen = TimeMs([&] { engine.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_EXPAND); });
    AddRow("(5) fold all, 10 MB: close all", close, bareClose, "ms");
    AddRow("(5) fold all, 10 MB: open all", open, bareOpen, "ms");
}

// (6) Peak memory, each figure from a fresh process.
void MeasureMemory(const std::string &self, const TFiles &files, int mb)
{
    auto peak = [&](const char *kind, const QString &path) {
        const TChild child = Spawn({self, "--memory-child", kind,
                                    path.isEmpty() ? std::string("-")
                                                   : QFile::encodeName(path).toStdString()});
        return static_cast<double>(std::atoll(child.Out.c_str()));
    };
    const double size = static_cast<double>(mb * MB);
    const double empty = std::min(peak("quarn", {}), peak("quarn", {}));
    const double loaded = peak("quarn", files.Php(mb));
    const double bareEmpty = std::min(peak("bare", {}), peak("bare", {}));
    const double bareLoaded = peak("bare", files.Php(mb));
    Note("peak memory (VmHWM): program empty " + Format("%.1f", empty / MB) + " MB, with " +
         std::to_string(mb) + " MB open " + Format("%.1f", loaded / MB) + " MB; bare engine " +
         Format("%.1f", bareEmpty / MB) + " MB and " + Format("%.1f", bareLoaded / MB) + " MB");
    AddRow(Label("(6) peak memory above empty, B/file B,", mb), (loaded - empty) / size,
           (bareLoaded - bareEmpty) / size, "B/B", TTargetKind::FigureAtMost, 3.5);
}

// (7) Start-up to the first paint, as whole processes, interleaved.
void MeasureStartup(const std::string &self, int rounds)
{
    const std::string bare = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() +
                             "/bare_window";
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
           TTargetKind::RatioAtMost, 1.5);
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
    WriteFile(files.Typing(), GenerateWebFile(10 * MB, TWebFileKind::Php, TWebFileEnd::InsidePhp),
              false);
    WriteFile(files.Text(), GenerateWebFile(10 * MB, TWebFileKind::PlainText), false);
    ::sync();
    std::fprintf(stderr, "files made in %.1f s\n",
                 std::chrono::duration<double>(TClock::now() - start).count());
}

// The offscreen platform's complaints about features it lacks say nothing about the program.
void QuietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--wall") == 0) {
            WallClock = true;
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = QFile::decodeName(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_perf [--quick] [--wall] [--dir DIR]\n");
            return 2;
        }
    }

    const TClock::time_point start = TClock::now();
    const std::string machineAtStart = MachineNote();
    QApplication app(argc, argv);
    const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    QTemporaryDir temp(dir.isEmpty() ? QDir::tempPath() + QStringLiteral("/bench_perf-XXXXXX")
                                     : dir + QStringLiteral("/bench_perf-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "bench_perf: cannot make a directory for the files\n");
        return 2;
    }
    const TFiles files{temp.path()};
    if (!FindLanguage("PHP") || !FindLanguage("CSS"))
        Note("the language table has no PHP or CSS definition yet: the program does not colour");

    MakeFiles(files, quick);

    std::fprintf(stderr, "start-up...\n");
    MeasureStartup(self, 9);
    std::fprintf(stderr, "memory...\n");
    MeasureMemory(self, files, quick ? 10 : 50);

    std::unique_ptr<TProgram> window10;
    std::unique_ptr<TBareEngine> bare10;
    std::vector<std::pair<int, int>> opens = {{1, 5}, {10, 5}};
    if (!quick)
        opens.push_back({50, 3});
    for (const auto &[mb, runs] : opens) {
        std::fprintf(stderr, "open and save, %d MB...\n", mb);
        MeasureOpenAndSave(files, mb, runs, window10, bare10);
    }
    MeasureTextOpen(files);
    CountNotifications(files, 10);

    std::fprintf(stderr, "fold all...\n");
    MeasureFoldAll(*window10, *bare10);
    window10.reset();
    bare10.reset();

    std::fprintf(stderr, "typing...\n");
    MeasureTyping(files, 15);

    std::fprintf(stderr, "switching...\n");
    const TSwitchTimes small = MeasureSwitch(files, 1, 10);
    const TSwitchTimes large = MeasureSwitch(files, 20, 10);
    AddRow("(3) switch 20 MB vs 1 MB, carets at start", large.AtStart, small.AtStart, "ms",
           TTargetKind::RatioAtMost, 2.0);
    AddRow("(3) switch 20 MB vs 1 MB, carets at end", large.AtEnd, small.AtEnd, "ms",
           TTargetKind::RatioAtMost, 2.0);

    Note("whole run " + Format("%.0f", std::chrono::duration<double>(TClock::now() - start).count()) +
         " s; machine at start: " + machineAtStart);
    const int failures = CountFailures();
    PrintTable(MachineNote() + (WallClock ? "; times by the wall clock"
                                           : "; times: CPU time of the work (saves: wall clock)"),
               failures);
    return failures == 0 ? 0 : 1;
}
