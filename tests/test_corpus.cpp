// SPDX-License-Identifier: GPL-3.0-or-later
// Colouring of real web source files that nobody here wrote (Debian packages of web software,
// downloaded by tests/corpus/fetch_corpus.sh into the engine's cache): every file coloured whole
// as the engine before the long-line work colours it, and after any edit (a typed character, an
// insertion, a deletion, a replacement, a paste of a piece of the file, undo, redo), followed by
// the re-colouring the window does, the colours, fold levels and lexer states of a fresh
// colouring of the same text. An edit followed by no re-colouring at all is compared after the
// next one: until then nothing is shown, and an edit may change the colour of a word begun on the
// line before it, which only colouring again makes good.
//
// The random edit sequences are bounded for the suite; longer runs by hand (see HACKING.md):
//   QUARN_CORPUS_SEQUENCES   edit sequences (default 1200, a twentieth under the sanitizers)
//   QUARN_CORPUS_STEPS       edits in each (default 40)
//   QUARN_CORPUS_SEED        the first sequence's seed (default 1); sequence n has seed + n
//   QUARN_CORPUS_SHARD       "i/n": this process runs the sequences whose number is i modulo n
//   QUARN_CORPUS_FILES       "all" (default) or "long": only files with a line of 16 KB or more
//   QUARN_CORPUS_MATCH       only the files whose path holds this text
//   QUARN_CORPUS_OUT         where a failing sequence, shrunk, is written (default: a kept
//                            temporary folder), as NAME.start and NAME.ops
//   QUARN_CORPUS_ASSERT      the kinds of deviation that fail the test, "all" or a comma list
//                            of LANGUAGE-KIND (CSS-style, CSS-style255, PHP-fold, PHP-state,
//                            ...); the others are
//                            counted and reported (default: the kinds the engine's patches fix)
//   QUARN_CORPUS_REPRO       the folder of shrunk pairs replayed by ShrunkPairs (default
//                            ../shared/corpus-repro beside the source tree)
#include "Colouring.h"
#include "TestSupport.h"
#include "editor/FoldProperties.h"
#include "editor/LanguageDefinition.h"
#include "editor/TScintilla.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>

using S = QsciScintillaBase;

namespace {

// The sanitizers make the engine and the fresh colourings several times slower, and each step
// colours the whole file afresh: there a twentieth of the sequences run.
constexpr int Slower = SanitizedBuild ? 20 : 1;

int EnvInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

struct TCorpusFile {
    QString Path;
    QString Language;
    qsizetype Size = 0;
    qsizetype LongestLine = 0;
};

// The language the program gives a file of the corpus, by its extension; empty for the others.
QString LanguageOf(const QString &path)
{
    static const QStringList hypertext = {"php", "inc", "html", "htm",
                                          "xml", "xsl", "svg",  "phtml"};
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("css"))
        return QString::fromLatin1(LanguageName::Css);
    return hypertext.contains(ext) ? QString::fromLatin1(LanguageName::Php) : QString();
}

QString CorpusRoot()
{
    static QString root;
    static bool fetched = false;
    if (!fetched) {
        fetched = true;
        QProcess fetch;
        fetch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fetch.start(QStringLiteral(QUARN_FETCH_CORPUS), {});
        if (fetch.waitForFinished(1200000) && fetch.exitCode() == 0)
            root = QString::fromLocal8Bit(fetch.readAllStandardOutput()).trimmed();
    }
    return root;
}

const std::vector<TCorpusFile> &Corpus()
{
    static std::vector<TCorpusFile> files;
    static bool listed = false;
    if (listed)
        return files;
    listed = true;
    const QString root = CorpusRoot();
    if (root.isEmpty())
        return files;
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString language = LanguageOf(path);
        if (language.isEmpty())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        qsizetype longest = 0, start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == '\n') {
                longest = std::max(longest, i - start);
                start = i + 1;
            }
        files.push_back({path, language, text.size(), longest});
    }
    std::sort(files.begin(), files.end(),
              [](const TCorpusFile &a, const TCorpusFile &b) { return a.Path < b.Path; });
    return files;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Where a colouring parts from the one it should equal, up to upTo bytes and the lines before
// line: the kind of difference ("style", "fold", "state") and where. Empty where they agree.
struct TDifference {
    QString Kind;
    QString Where;
    // The editor's style where the styles differ.
    int Style = -1;
    bool Any() const { return !Kind.isEmpty(); }
};

TDifference Compare(const TColouring &a, const TColouring &fresh, qsizetype upTo, size_t lines,
                    const QByteArray &text)
{
    for (qsizetype i = 0; i < std::min({a.Styles.size(), fresh.Styles.size(), upTo}); ++i)
        if (a.Styles[i] != fresh.Styles[i])
            return {QStringLiteral("style"),
                    QStringLiteral("style at %1 (of %2): %3, fresh %4, text there: %5")
                        .arg(i)
                        .arg(text.size())
                        .arg(int(static_cast<unsigned char>(a.Styles[i])))
                        .arg(int(static_cast<unsigned char>(fresh.Styles[i])))
                        .arg(QString::fromLatin1(text.mid(std::max<qsizetype>(0, i - 40), 80))),
                    static_cast<unsigned char>(a.Styles[i])};
    const size_t n = std::min({a.Levels.size(), fresh.Levels.size(), lines});
    for (size_t l = 0; l < n; ++l) {
        if (a.Levels[l] != fresh.Levels[l])
            return {QStringLiteral("fold"), QStringLiteral("fold level of line %1: %2, fresh %3")
                                                .arg(l)
                                                .arg(a.Levels[l], 0, 16)
                                                .arg(fresh.Levels[l], 0, 16)};
        // A lexer writes a line's state at its end: the last line's is whatever edits left there.
        if (a.LineStates[l] != fresh.LineStates[l] && l + 1 < a.Levels.size())
            return {QStringLiteral("state"), QStringLiteral("line state of line %1: %2, fresh %3")
                                                 .arg(l)
                                                 .arg(a.LineStates[l])
                                                 .arg(fresh.LineStates[l])};
    }
    return {};
}

// One edit, as the shrunk pairs write it: "KIND POS LEN COUNT RELEX TEXT" (TEXT in hexadecimal,
// "-" for none, or "@OFFSET+LENGTH": those bytes of the start text).
struct TOp {
    QByteArray Kind;
    qint64 Pos = 0;
    qint64 Len = 0;
    int Count = 1;
    int Relex = 0;
    QByteArray Text;

    QByteArray Line() const
    {
        return Kind + ' ' + QByteArray::number(Pos) + ' ' + QByteArray::number(Len) + ' ' +
               QByteArray::number(Count) + ' ' + QByteArray::number(Relex) + ' ' +
               (Text.isEmpty() ? QByteArray("-") : Text.toHex()) + '\n';
    }
};

std::vector<TOp> ParseOps(const QByteArray &bytes, const QByteArray &start)
{
    std::vector<TOp> ops;
    for (const QByteArray &line : bytes.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() < 6)
            continue;
        TOp op;
        op.Kind = f[0];
        op.Pos = f[1].toLongLong();
        op.Len = f[2].toLongLong();
        op.Count = f[3].toInt();
        op.Relex = f[4].toInt();
        if (f[5].startsWith('@')) {
            const QList<QByteArray> range = f[5].mid(1).split('+');
            op.Text = start.mid(range.value(0).toLongLong(), range.value(1).toLongLong());
        } else {
            op.Text = f[5] == "-" ? QByteArray() : QByteArray::fromHex(f[5]);
        }
        ops.push_back(op);
    }
    return ops;
}

// A document being edited, shown in a 1000x700 view as the window shows it, and the comparison
// of its colouring with a fresh document's after each edit.
class TSession {
public:
    TSession(const QString &language, const QByteArray &start) : FLanguage(language)
    {
        FEditor.resize(1000, 700);
        FEditor.show();
        FEditor.SendText(S::SCI_SETTEXT, 0, start.constData());
        FEditor.Send(S::SCI_EMPTYUNDOBUFFER);
        FEditor.SetSelectedLanguage(language);
        // What the first paint colours depends on the view being shown at its size.
        FExposed = QTest::qWaitForWindowExposed(&FEditor);
        FEditor.viewport()->repaint();
    }

    bool Exposed() const { return FExposed; }

    void Apply(const TOp &op)
    {
        TScintilla &e = FEditor;
        const sptr_t length = e.TextLength();
        const auto pos = static_cast<uptr_t>(std::clamp<qint64>(op.Pos, 0, length));
        const sptr_t len = std::clamp<qint64>(op.Len, 0, length - static_cast<sptr_t>(pos));
        if (op.Kind == "key") {
            e.Send(S::SCI_GOTOPOS, pos);
            e.Send(S::SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(op.Text.constData()));
        } else if (op.Kind == "insert") {
            e.SendText(S::SCI_INSERTTEXT, pos, op.Text.constData());
        } else if (op.Kind == "delete") {
            e.Send(S::SCI_DELETERANGE, pos, len);
        } else if (op.Kind == "replace") {
            e.Send(S::SCI_SETTARGETRANGE, pos, static_cast<sptr_t>(pos) + len);
            e.Send(S::SCI_REPLACETARGET, static_cast<uptr_t>(op.Text.size()),
                   reinterpret_cast<sptr_t>(op.Text.constData()));
        } else if (op.Kind == "paste") {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(op.Text));
            e.Send(S::SCI_GOTOPOS, pos);
            e.Send(S::SCI_PASTE);
        } else if (op.Kind == "undo" || op.Kind == "redo") {
            for (int n = 0; n < op.Count; ++n)
                e.Send(op.Kind == "undo" ? S::SCI_UNDO : S::SCI_REDO);
        }
        switch (op.Relex) {
        case 1:
            Paint();
            break;
        case 2:
            Paint();
            e.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_EXPAND);
            break;
        case 3:
            Paint();
            e.Send(S::SCI_COLOURISE, static_cast<uptr_t>(e.Send(S::SCI_GETENDSTYLED)), -1);
            break;
        case 4:
            e.Send(S::SCI_DOCUMENTEND);
            Paint();
            break;
        case 5:
            e.Send(S::SCI_FOLDALL, S::SC_FOLDACTION_EXPAND);
            break;
        default:
            break;
        }
    }

    // The editor's colouring against a fresh document's holding the same text, up to the last
    // line the re-colouring reached.
    TDifference Check()
    {
        TScintilla &e = FEditor;
        const QByteArray text = e.Text();
        const sptr_t endStyled = e.Send(S::SCI_GETENDSTYLED);
        qsizetype upTo = text.size();
        size_t lines = static_cast<size_t>(e.Send(S::SCI_GETLINECOUNT));
        if (endStyled < text.size()) {
            const sptr_t line = e.Send(S::SCI_LINEFROMPOSITION, static_cast<uptr_t>(endStyled));
            upTo = e.Send(S::SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            lines = static_cast<size_t>(line);
        }
        TScintilla fresh;
        fresh.SendText(S::SCI_SETTEXT, 0, text.constData());
        fresh.SetSelectedLanguage(FLanguage);
        fresh.Send(S::SCI_COLOURISE, 0, -1);
        return Compare(EngineColouring(e), EngineColouring(fresh), upTo, lines, text);
    }

    QByteArray Text() const { return FEditor.Text(); }

private:
    void Paint()
    {
        FEditor.Send(S::SCI_SCROLLCARET);
        FEditor.viewport()->repaint();
    }

    QString FLanguage;
    TScintilla FEditor;
    bool FExposed = false;
};

// The first step of ops after which the colouring differs from a fresh one (1-based), 0 for
// none; difference gets what differed there.
int FirstDeviation(const QString &language, const QByteArray &start, const std::vector<TOp> &ops,
                   TDifference *difference = nullptr)
{
    TSession session(language, start);
    if (!session.Exposed())
        qFatal("the view was never shown");
    for (size_t i = 0; i < ops.size(); ++i) {
        session.Apply(ops[i]);
        if (ops[i].Relex == 0)
            continue;
        const TDifference d = session.Check();
        if (d.Any()) {
            if (difference)
                *difference = d;
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// The ops of a failing sequence made fewer while the colouring still deviates in the same way:
// pieces left out, halves first, then ever smaller ones, within a time limit.
std::vector<TOp> Shrink(const QString &language, const QByteArray &start, std::vector<TOp> ops,
                        const QString &kind)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto fails = [&](const std::vector<TOp> &candidate) {
        TDifference d;
        return FirstDeviation(language, start, candidate, &d) > 0 && d.Kind == kind;
    };
    for (size_t chunk = ops.size() / 2; chunk >= 1 && std::chrono::steady_clock::now() < deadline;
         chunk /= 2) {
        for (size_t at = 0;
             at + chunk <= ops.size() && std::chrono::steady_clock::now() < deadline;) {
            std::vector<TOp> candidate(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(at));
            candidate.insert(candidate.end(), ops.begin() + static_cast<std::ptrdiff_t>(at + chunk),
                             ops.end());
            if (!candidate.empty() && fails(candidate))
                ops = candidate;
            else
                at += chunk;
        }
    }
    return ops;
}

// A random edit of the text, as a person or a paste makes one, with the re-colouring after it.
TOp RandomOp(std::mt19937 &rng, const QByteArray &text, qint64 &near)
{
    static const char *const typed[] = {"a",  " ", ";", "{", "}", "<", ">", "'", "\"", "/",  "*",
                                        "\n", "?", "$", "(", ")", "=", "-", "#", ":",  "\t", "e"};
    static const char *const pieces[] = {"/*",
                                         "*/",
                                         "<?php ",
                                         "?>",
                                         "<!--",
                                         "-->",
                                         "</script>",
                                         "<script>",
                                         "<style>",
                                         "</style>",
                                         "url(",
                                         "\"a\"",
                                         "'b'",
                                         "{}",
                                         "@media screen{",
                                         "<<<EOT\n",
                                         "\nEOT;\n",
                                         "<![CDATA[",
                                         "]]>",
                                         "//",
                                         "\\",
                                         "é",
                                         "\r\n",
                                         "<div class=\"x\">",
                                         "p{color:red}",
                                         "$a['k']",
                                         "#id:hover "};
    auto uniform = [&](qint64 lo, qint64 hi) {
        return std::uniform_int_distribution<qint64>(lo, hi)(rng);
    };
    const qint64 length = text.size();
    TOp op;
    // Mostly near the edit before, as people edit; now and then anywhere.
    qint64 pos = uniform(0, 3) == 0 || near < 0 ? uniform(0, length) : near + uniform(-300, 300);
    pos = std::clamp<qint64>(pos, 0, length);
    while (pos > 0 && pos < length && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    near = pos;
    op.Pos = pos;
    auto endAfter = [&](qint64 from, qint64 most) {
        qint64 end = std::min(length, from + uniform(1, most));
        while (end < length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        return end;
    };
    auto piece = [&] {
        if (uniform(0, 2) == 0 && length > 0) {
            const qint64 from = uniform(0, length - 1);
            qint64 begin = from;
            while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80)
                --begin;
            return text.mid(begin, endAfter(begin, uniform(0, 4) == 0 ? 20000 : 300) - begin);
        }
        return QByteArray(pieces[uniform(0, std::size(pieces) - 1)]);
    };
    const qint64 a = uniform(0, 99);
    if (a < 30) {
        op.Kind = "key";
        op.Text = typed[uniform(0, std::size(typed) - 1)];
    } else if (a < 48) {
        op.Kind = "insert";
        op.Text = piece();
    } else if (a < 63) {
        op.Kind = "delete";
        op.Len = endAfter(pos, uniform(0, 5) == 0 ? 5000 : 40) - pos;
    } else if (a < 73) {
        op.Kind = "replace";
        op.Len = endAfter(pos, 60) - pos;
        op.Text = piece();
    } else if (a < 83) {
        op.Kind = "paste";
        op.Text = piece();
        // The clipboard carries text: what is pasted is what it gives back.
        op.Text = QString::fromUtf8(op.Text).toUtf8();
        if (op.Text.isEmpty())
            op.Text = "x";
    } else {
        op.Kind = a < 92 ? "undo" : "redo";
        op.Count = static_cast<int>(uniform(1, 4));
    }
    static const int relexes[] = {0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 5};
    op.Relex = relexes[uniform(0, std::size(relexes) - 1)];
    return op;
}

// The kinds of deviation the engine's patches make good so far: these fail the test; the others
// are counted and reported.
const QStringList FixedKinds = {QStringLiteral("CSS-style255"), QStringLiteral("CSS-style"),
                                QStringLiteral("CSS-fold"),     QStringLiteral("CSS-state"),
                                QStringLiteral("PHP-style255"), QStringLiteral("PHP-style"),
                                QStringLiteral("PHP-fold"),     QStringLiteral("PHP-state")};

// The shrunk pairs whose deviation the engine's patches do not make good yet.
const QStringList KnownDeviations = {};

bool Asserted(const QString &kind)
{
    const QString set = qEnvironmentVariable("QUARN_CORPUS_ASSERT");
    if (set == QLatin1String("all"))
        return true;
    return (set.isEmpty() ? FixedKinds : set.split(QLatin1Char(','))).contains(kind);
}

QString ReproFolder()
{
    QString set = qEnvironmentVariable("QUARN_CORPUS_REPRO");
    if (!set.isEmpty())
        return set;
    const QString beside = QStringLiteral(QUARN_SOURCE_DIR "/../shared/corpus-repro");
    return QDir(beside).exists() ? beside : QStringLiteral("/work/shared/corpus-repro");
}

} // namespace

#define REQUIRE_CORPUS()                                                                           \
    do {                                                                                           \
        if (Corpus().empty())                                                                      \
            QSKIP("the corpus could not be downloaded (tests/corpus/fetch_corpus.sh)");            \
    } while (false)

class TestCorpus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without the corpus the sequences written here and the shrunk pairs still run.
        if (Corpus().empty()) {
            qInfo("the corpus could not be downloaded (tests/corpus/fetch_corpus.sh)");
            return;
        }
        qint64 bytes = 0;
        int longLines = 0;
        for (const TCorpusFile &f : Corpus()) {
            bytes += f.Size;
            longLines += f.LongestLine >= 16384;
        }
        qInfo("corpus: %zu files, %lld bytes, %d with a line of 16 KB or more", Corpus().size(),
              static_cast<long long>(bytes), longLines);
    }

    // Every file coloured whole, as a document just opened: the same styles, fold levels and
    // line states as the engine before the long-line work gives.
    void WholeFilesColourAsTheEngineBefore()
    {
        REQUIRE_CORPUS();
        const std::vector<TCorpusFile> &files = Corpus();
        // In batches, so that the requests stay a few megabytes.
        size_t compared = 0;
        qint64 bytes = 0;
        for (size_t first = 0; first < files.size();) {
            QByteArray requests;
            size_t last = first;
            std::vector<QByteArray> texts;
            while (last < files.size() && requests.size() < 32 * MiB) {
                texts.push_back(ReadAll(files[last].Path));
                requests +=
                    ReferenceLexerRequest(*FindLanguage(files[last].Language), texts.back());
                ++last;
            }
            QString error;
            const std::vector<TColouring> references =
                ReferenceColourings(QStringLiteral(QUARN_REFERENCE_LEXER), requests, texts, &error);
            QVERIFY2(references.size() == texts.size(), qPrintable(error));
            for (size_t i = first; i < last; ++i) {
                const QByteArray &text = texts[i - first];
                const TColouring &reference = references[i - first];
                TScintilla e;
                e.SendText(S::SCI_SETTEXT, 0, text.constData());
                e.SetSelectedLanguage(files[i].Language);
                e.Send(S::SCI_COLOURISE, 0, -1);
                const TColouring now = EngineColouring(e);
                QCOMPARE(now.Levels.size(), reference.Levels.size());
                // Every line's state here, the last included: both colour the whole text.
                TDifference d = Compare(now, reference, text.size(), now.Levels.size(), text);
                if (!d.Any() && now.LineStates != reference.LineStates)
                    d = {QStringLiteral("state"), QStringLiteral("the last line's state")};
                if (d.Any())
                    QFAIL(qPrintable(files[i].Path + QStringLiteral(": ") + d.Where));
                ++compared;
                bytes += text.size();
            }
            first = last;
        }
        qInfo("whole files: %zu files, %lld bytes, 0 differences", compared,
              static_cast<long long>(bytes));
    }

    // Random edits on random files, each followed by one of the window's re-colourings and
    // compared with a fresh colouring; a failing sequence is shrunk and written out.
    void EditsColourAsAFreshColouring()
    {
        REQUIRE_CORPUS();
        const bool longOnly = qEnvironmentVariable("QUARN_CORPUS_FILES") == QLatin1String("long");
        const QString match = qEnvironmentVariable("QUARN_CORPUS_MATCH");
        std::vector<const TCorpusFile *> files;
        for (const TCorpusFile &f : Corpus())
            if (f.Size > 0 && (!longOnly || f.LongestLine >= 16384) && f.Path.contains(match))
                files.push_back(&f);
        QVERIFY(!files.empty());
        const int sequences = EnvInt("QUARN_CORPUS_SEQUENCES", 1200 / Slower);
        const int steps = EnvInt("QUARN_CORPUS_STEPS", 40);
        const unsigned seed = static_cast<unsigned>(EnvInt("QUARN_CORPUS_SEED", 1));
        int shard = 0, shards = 1;
        const QStringList s = qEnvironmentVariable("QUARN_CORPUS_SHARD").split(QLatin1Char('/'));
        if (s.size() == 2) {
            shard = s[0].toInt();
            shards = std::max(1, s[1].toInt());
        }
        long long stepsRun = 0, bytes = 0;
        int run = 0;
        std::map<QString, int> deviations;
        QStringList failures;
        for (int n = 0; n < sequences; ++n) {
            if (n % shards != shard)
                continue;
            std::mt19937 rng(seed + static_cast<unsigned>(n));
            // Long lines are where the lexers restart inside a line: they get a third of the runs.
            const TCorpusFile *file =
                files[std::uniform_int_distribution<size_t>(0, files.size() - 1)(rng)];
            if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
                std::vector<const TCorpusFile *> longer;
                for (const TCorpusFile *f : files)
                    if (f->LongestLine >= 16384)
                        longer.push_back(f);
                if (!longer.empty())
                    file = longer[std::uniform_int_distribution<size_t>(0, longer.size() - 1)(rng)];
            }
            const QByteArray start = ReadAll(file->Path);
            auto session = std::make_unique<TSession>(file->Language, start);
            QVERIFY(session->Exposed());
            ++run;
            bytes += start.size();
            // The text the session opened with and the edits since: what a failure is shrunk from.
            QByteArray opened = start;
            std::vector<TOp> ops;
            qint64 near = -1;
            for (int step = 0; step < steps; ++step) {
                ops.push_back(RandomOp(rng, session->Text(), near));
                session->Apply(ops.back());
                ++stepsRun;
                if (ops.back().Relex == 0)
                    continue;
                const TDifference d = session->Check();
                if (!d.Any())
                    continue;
                // Style 255 is no style at all: a lexer that ended a string or comment with no
                // state to return to.
                const QString cls = file->Language + QLatin1Char('-') + d.Kind +
                                    (d.Style == 255 ? QStringLiteral("255") : QString());
                ++deviations[cls];
                const QString what = QStringLiteral("%1 (seed %2, step %3): %4")
                                         .arg(file->Path)
                                         .arg(seed + static_cast<unsigned>(n))
                                         .arg(step + 1)
                                         .arg(d.Where);
                qWarning("%s%s", qPrintable(cls + QStringLiteral(": ")), qPrintable(what));
                if (!Asserted(cls)) {
                    // Reported only: the sequence goes on from the same text opened afresh.
                    opened = session->Text();
                    ops.clear();
                    session = std::make_unique<TSession>(file->Language, opened);
                    continue;
                }
                if (failures.size() >= 3)
                    failures << cls + QStringLiteral(": ") + what;
                if (failures.size() < 3) {
                    const std::vector<TOp> shrunk = Shrink(file->Language, opened, ops, d.Kind);
                    QString out = qEnvironmentVariable("QUARN_CORPUS_OUT");
                    if (out.isEmpty()) {
                        QTemporaryDir kept(QDir::tempPath() +
                                           QStringLiteral("/quarn-corpus-XXXXXX"));
                        kept.setAutoRemove(false);
                        out = kept.path();
                    }
                    QDir().mkpath(out);
                    const QString name =
                        QStringLiteral("%1/seed%2").arg(out).arg(seed + static_cast<unsigned>(n));
                    QFile st(name + QStringLiteral(".start")), so(name + QStringLiteral(".ops"));
                    if (st.open(QIODevice::WriteOnly) && so.open(QIODevice::WriteOnly)) {
                        st.write(opened);
                        for (const TOp &op : shrunk)
                            so.write(op.Line());
                    }
                    failures << cls + QStringLiteral(": ") + what +
                                    QStringLiteral("; shrunk to %1 edits in %2.ops")
                                        .arg(shrunk.size())
                                        .arg(name);
                }
                break;
            }
        }
        QString summary;
        for (const auto &[cls, count] : deviations)
            summary += QStringLiteral(" %1: %2%3")
                           .arg(cls)
                           .arg(count)
                           .arg(Asserted(cls) ? QString() : QStringLiteral(" (reported only)"));
        qInfo("edit sequences: %d over %lld bytes, %lld steps, deviations:%s", run, bytes, stepsRun,
              summary.isEmpty() ? " 0" : qPrintable(summary));
        if (!failures.isEmpty())
            QFAIL(qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Edit sequences on files of the corpus, shrunk from random ones, where the engine parted
    // from a fresh colouring: its file (under the corpus folder) and its edits, the inserted
    // text given as pieces of the file where it came from one.
    void CorpusSequences_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("ops");
        // Two line breaks typed into a one-line theme: the second pass stopped at a point whose
        // line no longer began where it did, leaving the level written for another line.
        // Line breaks pasted far into a one-line sheet and undone: removing the lines merged a
        // header flag into line 0, and a point there, whose line began where it did again,
        // let the folder stop and keep it.
        QTest::newRow("phpmyadmin one-line sheet, a header flag after undone line breaks")
            << "phpmyadmin/usr/share/phpmyadmin/themes/metro/css/mono-theme.rtl.css"
            << QByteArray("insert 267379 0 1 2 0a454f543b0a\nkey 93128 0 1 3 24\n"
                          "replace 45617 16 1 0 610a620a63\nundo 45760 0 2 5 -\n");
        QTest::newRow("tt-rss one-line theme, fold level")
            << "tt-rss/usr/share/tt-rss/www/lib/flat-ttrss/flat_combined_dark.css"
            << QByteArray("key 85739 0 1 2 0a\nkey 58426 0 1 2 0a\n");
        // A brace typed into a 56 KB line: the lexer met its earlier state and stopped, the
        // folder did not fold past the view, where the levels had changed.
        QTest::newRow("adminer style sheet, fold levels past the view")
            << "adminer/usr/share/adminer/designs/pappu687/adminer.css"
            << QByteArray(
                   "key 4212 0 1 5 22\nundo 4165 0 4 2 -\ninsert 3932 0 1 3 2369643a686f76657220\n"
                   "key 6957 0 1 1 09\nkey 6749 0 1 3 61\ndelete 7007 9 1 3 -\nkey 6871 0 1 1 7d\n"
                   "insert 6948 0 1 1 5c\n");
        QTest::newRow("phpmyadmin theme, fold level")
            << "phpmyadmin/usr/share/phpmyadmin/themes/metro/css/theme.rtl.css"
            << QByteArray("insert 131001 0 1 2 @217486+70\npaste 313763 0 1 5 0a454f543b0a\n");
        // A line state written at a line's end that an edit had moved.
        QTest::newRow("wordpress formatting.php, line state")
            << "wordpress/usr/share/wordpress/wp-includes/formatting.php"
            << QByteArray("insert 281161 0 1 3 @117005+176\npaste 281133 0 1 5 3c7363726970743e\n"
                          "replace 240254 13 1 2 @195247+183\n");
        QTest::newRow("wordpress block table, fold level")
            << "wordpress/usr/share/wordpress/wp-includes/blocks/blocks-json.php"
            << QByteArray(
                   "undo 27150 0 4 0 -\ndelete 27357 26 1 2 -\ninsert 27643 0 1 2 "
                   "3c7363726970743e\n"
                   "insert 27827 0 1 3 c3a9\nreplace 28061 32 1 1 @30557+40\n"
                   "replace 28003 40 1 4 3c64697620636c6173733d2278223e\nundo 27819 0 3 0 -\n"
                   "key 27608 0 1 1 0a\npaste 27802 0 1 1 @84842+19369\nredo 27922 0 1 5 -\n"
                   "key 27817 0 1 4 0a\n");
        // A paint's pass ended inside a property name's segment begun on the line before (the
        // segment takes in the line end and indentation before the name), colouring it as a
        // name not yet classified.
        QTest::newRow("dokuwiki jQuery UI theme, a name open where a paint ends")
            << "dokuwiki/usr/share/dokuwiki/lib/scripts/jquery/jquery-ui-theme/smoothness.css"
            << QByteArray("insert 369 0 1 1 @28086+40\n");
        // Text pasted over a blank first line that is also the last: the blank line's flag
        // stayed, since no later pass fills in the last line's level.
        QTest::newRow("dokuwiki smiley, the last line's flags")
            << "dokuwiki/usr/share/dokuwiki/lib/images/smileys/neutral.svg"
            << QByteArray("paste 0 0 1 1 0a454f543b0a\nreplace 0 33 1 2 3c672069643d2278222f3e\n");
        // An undo coloured only as far as the view, past which the levels stayed those of the
        // text before it; the next pass stopped at an equal state the undo's pass recorded and
        // kept them.
        QTest::newRow("adminer editor.php, levels past a paint after an undo")
            << "adminer/usr/share/adminer/editor.php"
            << QByteArray(
                   "insert 190363 0 1 4 406d656469612073637265656e7b\n"
                   "replace 3484 44 1 1 3c215b43444154415b\nreplace 3776 45 1 0 @132515+226\n"
                   "delete 3959 16 1 1 -\nundo 3908 0 2 1 -\npaste 4023 0 1 3 "
                   "3c215b43444154415b\n");
        // Lines ending in a backslash inside a string, and a paint after a line break typed
        // further down: the lexer's line count was behind, so the level it had only begun when
        // the paint's pass ended (with the line's old header flag) lay on a line shown as
        // coloured.
        QTest::newRow("adminer editor.php, a level begun where a paint ends")
            << "adminer/usr/share/adminer/editor.php"
            << QByteArray(
                   "delete 1435 29 1 1 -\ninsert 1410 0 1 2 @195234+3431\nkey 1520 0 1 2 22\n"
                   "key 8828 0 1 1 2a\npaste 8955 0 1 0 2f2f\nreplace 8955 55 1 1 24615b276b275d\n"
                   "delete 9159 40 1 0 -\ninsert 9156 0 1 5 @259149+155\ninsert 9239 0 1 1 "
                   "@64272+294\n"
                   "undo 9226 0 4 5 -\nkey 9207 0 1 3 23\nkey 56801 0 1 1 0a\n");
        // A line break typed inside a string of a one-line sheet: the pass at the new line's
        // start began inside the string, with nothing to return to at its end.
        QTest::newRow("roundcube one-line sheet, a string across a new line break")
            << "roundcube-core/usr/share/roundcube/program/js/tinymce/skins/ui/oxide-dark/"
               "content.inline.min.css"
            << QByteArray("key 903 0 1 3 0a\nkey 2358 0 1 3 2a\n");
        // Braces typed into a property name that begins at the line end before it (after the
        // semicolon there): the name's colour changed on that line too, which the engine still
        // counted as coloured.
        QTest::newRow("wordpress admin sheet, a name begun on the line before an edit")
            << "wordpress/usr/share/wordpress/wp-admin/css/common.css"
            << QByteArray("insert 47966 0 1 1 7b7d\n");
        // A line break typed into a one-line sheet, then undone: the pass after the break began
        // in the short line before it and folded on without comparing, past points that then
        // vouched for levels written for the broken text, and the undo's pass stopped at one.
        QTest::newRow("bootstrap one-line sheet, levels after an undone line break")
            << "libjs-bootstrap/usr/share/javascript/bootstrap/css/bootstrap.min.css"
            << QByteArray("insert 103656 0 1 1 0a454f543b0a\nreplace 1234 38 1 2 3c3c3c454f540a\n"
                          "undo 1515 0 1 5 -\n");
    }

    void CorpusSequences()
    {
        REQUIRE_CORPUS();
        QFETCH(QString, file);
        QFETCH(QByteArray, ops);
        const QString path = CorpusRoot() + QLatin1Char('/') + file;
        const QByteArray start = ReadAll(path);
        QVERIFY2(!start.isEmpty(), qPrintable(path));
        TDifference d;
        const int step = FirstDeviation(LanguageOf(path), start, ParseOps(ops, start), &d);
        QVERIFY2(step == 0, qPrintable(QStringLiteral("after edit %1: %2").arg(step).arg(d.Where)));
    }

    // Texts written here that show a way the engine once parted from a fresh colouring, and
    // the edits after which it did.
    void WrittenSequences_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("ops");
        const QString php = QString::fromLatin1(LanguageName::Php);
        // The lexer steps over the line end after the backslash, and a pass over the whole text
        // writes every level and line state after the string on the line before. A pass that
        // resumed near the end, after a letter typed there, wrote them on their own lines.
        QByteArray page = "<?php\n$a = \"x\\\ny\";\n";
        for (int n = 0; n < 400; ++n)
            page += "if ($x) {\n  $y = 1;\n}\n";
        const qsizetype end = page.size();
        page += "?>\n<p>a</p>\n<p>b</p>\n";
        QTest::newRow("a line end in a PHP string after a backslash")
            << php << page
            << QByteArray("key " + QByteArray::number(end - 20) +
                          " 0 1 2 61\n"
                          "key " +
                          QByteArray::number(end - 20) + " 0 1 3 0a\n");
    }

    void WrittenSequences()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, ops);
        TDifference d;
        const int step = FirstDeviation(language, start, ParseOps(ops, start), &d);
        QVERIFY2(step == 0, qPrintable(QStringLiteral("after edit %1: %2").arg(step).arg(d.Where)));
    }

    // The sequences shrunk from real files where the engine once parted from a fresh colouring.
    void ShrunkPairs_data()
    {
        QTest::addColumn<QString>("name");
        const QDir repro(ReproFolder());
        for (const QString &ops :
             repro.entryList({QStringLiteral("*.ops")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(ops)) << repro.filePath(ops.chopped(4));
        if (repro.entryList({QStringLiteral("*.ops")}, QDir::Files).isEmpty())
            QTest::newRow("none") << QString();
    }

    void ShrunkPairs()
    {
        QFETCH(QString, name);
        if (name.isEmpty())
            QSKIP("no shrunk pairs beside the source tree (../shared/corpus-repro)");
        const QByteArray start = ReadAll(name + QStringLiteral(".start"));
        const std::vector<TOp> ops = ParseOps(ReadAll(name + QStringLiteral(".ops")), start);
        QVERIFY(!ops.empty());
        // The language by the name of the file the text came from.
        const QString language = QFileInfo(name).fileName().endsWith(QLatin1String("-css"))
                                     ? QString::fromLatin1(LanguageName::Css)
                                     : QString::fromLatin1(LanguageName::Php);
        TDifference d;
        const int step = FirstDeviation(language, start, ops, &d);
        if (KnownDeviations.contains(QFileInfo(name).fileName()))
            QEXPECT_FAIL("", "a deviation the engine's patches do not make good yet", Continue);
        QVERIFY2(step == 0, qPrintable(QStringLiteral("after edit %1: %2").arg(step).arg(d.Where)));
    }
};

QTEST_MAIN(TestCorpus)
#include "test_corpus.moc"
