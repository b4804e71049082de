// SPDX-License-Identifier: GPL-3.0-or-later
// Colours every file of the real-file corpus (tests/corpus/fetch_corpus.sh downloads it) whole,
// as a document just opened is coloured, and prints the lexing speed per file extension. Built
// twice: against the engine (bench_corpus) and against the engine before the long-line work
// (bench_corpus_reference), so that the two are measured the same way. Run by hand:
//   bench_corpus [CORPUS [repetitions]]
#include "editor/FoldProperties.h"
#include "editor/LanguageDefinition.h"

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>

using S = QsciScintillaBase;

// Paths are gathered and sorted first; then one engine, shared by all files, is set up and timed
// for each repetition of each file. Only a file's fastest repetition enters the totals of its
// extension, which are printed at the end.
int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (root.isEmpty()) {
        QProcess fetch;
        fetch.start(QStringLiteral(QUARN_FETCH_CORPUS), {});
        // -1 waits without a limit; the default of 30 seconds could cut a long download short.
        fetch.waitForFinished(-1);
        // What the script prints is taken as the corpus directory; a trailing newline would
        // otherwise become part of the path.
        root = QString::fromLocal8Bit(fetch.readAllStandardOutput()).trimmed();
    }
    // atoi gives 0 for text that is no number. Raising it to 1 guarantees one timed run, without
    // which best would stay -1 and be added to the total.
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    static const std::map<QString, const char *> languages = {
        {"php", LanguageName::Php}, {"inc", LanguageName::Php}, {"html", LanguageName::Php},
        {"htm", LanguageName::Php}, {"xml", LanguageName::Php}, {"xsl", LanguageName::Php},
        {"svg", LanguageName::Php}, {"css", LanguageName::Css}};
    struct TTotal {
        qint64 Bytes = 0;
        qint64 Nanoseconds = 0;
        int Files = 0;
    };
    std::map<QString, TTotal> totals;
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    S engine;
    engine.SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    for (const QString &path : files) {
        const QString ext = QFileInfo(path).suffix().toLower();
        const auto language = languages.find(ext);
        if (language == languages.end())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        const TSciLangItem *item = FindLanguage(QString::fromLatin1(language->second));
        qint64 best = -1;
        for (int r = 0; r < repetitions; ++r) {
            // The lexer is chosen before its properties and keywords, because keyword lists go to
            // the lexer in force.
            engine.SendScintilla(S::SCI_SETLEXERLANGUAGE, static_cast<unsigned long>(0),
                                 item->Lexer);
            for (const TSciProperty &p : FoldProperties)
                engine.SendScintilla(S::SCI_SETPROPERTY, p.Key, p.Value);
            for (const TSciProperty &p : item->Properties)
                engine.SendScintilla(S::SCI_SETPROPERTY, p.Key, p.Value);
            for (const TSciKeywords &list : item->Keywords) {
                QByteArray words;
                for (const char *word : list.Keywords)
                    words += (words.isEmpty() ? "" : " ") + QByteArray(word);
                engine.SendScintilla(S::SCI_SETKEYWORDS,
                                     static_cast<unsigned long>(list.KeywordListNumber),
                                     words.constData());
            }
            // Loading the text stays outside the timed span.
            engine.SendScintilla(S::SCI_SETTEXT, static_cast<unsigned long>(0), text.constData());
            QElapsedTimer timer;
            timer.start();
            // An end of -1 means the end of the document, and the call returns only once the whole
            // range is styled.
            engine.SendScintilla(S::SCI_COLOURISE, 0, -1);
            const qint64 ns = timer.nsecsElapsed();
            // Runs of 12, 9 and 10 ms leave 9 ms, the one least disturbed by other work.
            best = best < 0 ? ns : std::min(best, ns);
        }
        TTotal &t = totals[ext];
        t.Bytes += text.size();
        t.Nanoseconds += best;
        ++t.Files;
    }
    std::printf("%-6s %7s %12s %10s\n", "ext", "files", "bytes", "MB/s");
    // Bytes per nanosecond times 1000 is millions of bytes per second: 2,000,000 bytes in
    // 40,000,000 ns give 50.0. A total of zero time prints 0.0 instead of dividing by it.
    for (const auto &[ext, t] : totals)
        std::printf(
            "%-6s %7d %12lld %10.1f\n", qPrintable(ext), t.Files, static_cast<long long>(t.Bytes),
            t.Nanoseconds ? static_cast<double>(t.Bytes) * 1e3 / static_cast<double>(t.Nanoseconds)
                          : 0.0);
    return 0;
}
