// SPDX-License-Identifier: GPL-3.0-or-later
// A window holding one bare editor and nothing else: what start-up costs before the program
// adds anything of its own. It exits as soon as the editor has been painted for the first time,
// so that a whole run of the process is its start-up.
#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

class TFirstPaint : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// The offscreen platform's complaints about features it lacks, dropped as the benchmark drops
// them for the program.
void QuietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setGeometry(192, 114, 870, 640);
    auto *editor = new QsciScintillaBase;
    window.setCentralWidget(editor);

    TFirstPaint probe;
    editor->viewport()->installEventFilter(&probe);
    window.show();
    for (int i = 0; i < 1000 && !probe.Painted; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::fflush(stdout);
    // Tearing the window down is not part of starting up.
    std::_Exit(probe.Painted ? 0 : 1);
}
