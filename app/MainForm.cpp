// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainForm.h"

#include "app/Commands.h"
#include "app/MenuBuilder.h"
#include "app/TFileDropTarget.h"
#include "app/WindowPlace.h"
#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/FileNamePart.h"
#include "editor/LanguageDefinition.h"
#include "editor/TSciColouring.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TSciStreamDefault.h"
#include "editor/TScintilla.h"
#include "help/Desktop.h"
#include "help/Doctype.h"
#include "help/Manuals.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <exception>
#include <initializer_list>
#include <new>
#include <utility>

TfMain::TfMain(const TServices &services, QWidget *parent)
    : QMainWindow(parent), FServices(services)
{
    setWindowTitle(QLatin1String(ApplicationTitle));
    setGeometry(192, 114, 870, 640);

    sMain = new TScintilla;
    // For timing the program from outside: a line on standard error, with the wall clock's
    // time, whenever a document's colouring reaches its end.
    if (qEnvironmentVariableIsSet("QUARN_TRACE_COLOURING"))
        sMain->Colouring().OnFinished = [this] {
            std::fprintf(stderr, "quarn: coloured %lld bytes at %lld ms\n",
                         static_cast<long long>(sMain->TextLength()),
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stderr);
        };
    // Attaching the editor makes the tab control's first document and tab.
    sdtMain = new TSciDocumentTabControl(sMain, this);
    setCentralWidget(sdtMain);

    FDocuments = std::make_unique<TDocumentTabSync>(
        *sdtMain, *sMain, [this](const QString &fileName) { UpdateCaption(fileName); });
    FFileCommands = std::make_unique<TFileCommands>(*FDocuments, *sdtMain, *sMain,
                                                    *FServices.Prompts, [this] { close(); });

    sMain->OnModified = [this](QObject *sender, int position, int modificationType,
                               const char *text, int len, int linesAdded, int line,
                               int foldLevelNow, int foldLevelPrev) {
        sMainModified(sender, position, modificationType, text, len, linesAdded, line, foldLevelNow,
                      foldLevelPrev);
    };
    sdtMain->OnChange = [this] { sdtMainChange(sdtMain); };
    // Keys and mouse actions the editor handles itself meet the same error box as commands.
    sMain->OnError = [this](const QString &text) { ShowError(text); };

    CreateActions(*this);
    BuildMenuBar(*this);
    BuildToolbars(*this);

    // Files dragged from a file manager open wherever they are dropped: the text, the tab
    // strip and the rest of the window, and the toolbars, floating ones included.
    sMain->OnUriDropped = [this](const QUrl &uri) { sMainUriDropped(sMain, uri); };
    for (QWidget *target : std::initializer_list<QWidget *>{this, tbxFile, tbxEdit, tbxView})
        new TFileDropTarget(
            target, [this, target](const QList<QUrl> &uris) { FormFilesDropped(target, uris); });

    FormCreate(this);
}

TfMain::~TfMain()
{
    // The tab control's notifications must not reach a half-destroyed window.
    sdtMain->OnChange = nullptr;
    sMain->OnModified = nullptr;
    sMain->OnError = nullptr;
    sMain->OnUriDropped = nullptr;
}

void TfMain::PlaceOnScreen()
{
    const QScreen *at = QGuiApplication::screenAt(geometry().topLeft());
    if (!at)
        at = QGuiApplication::primaryScreen();
    if (!at)
        return;
    // The place of the frame: a window manager puts the frame's top left corner there.
    const QRect fitted = FitInside(geometry(), at->availableGeometry());
    resize(fitted.size());
    move(fitted.topLeft());
    // A window manager puts its frame around the window a moment after it shows: the frame is
    // looked for every tenth of a second for three seconds, and kept inside once found. Where
    // none comes, the place is final.
    auto *look = new QTimer(this);
    look->setInterval(100);
    connect(look, &QTimer::timeout, this, [this, look, tries = 0]() mutable {
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        if (frame == client && ++tries < 30)
            return;
        look->deleteLater();
        const QScreen *shown = screen();
        if (!isVisible() || !shown)
            return;
        const QRect fitted = FitInside(frame, shown->availableGeometry());
        if (fitted != frame) {
            resize(client.size() - (frame.size() - fitted.size()));
            move(fitted.topLeft());
        }
    });
    look->start();
}

const TOpenFiles &TfMain::OpenFiles() const
{
    return FDocuments->OpenFiles();
}

void TfMain::FormCreate(QObject *)
{
    // 1. Without a streamer no file can be loaded or saved.
    sMain->SetStreamer(std::make_unique<TSciStreamDefault>());
    // 2. The entry for the tab the tab control has already made.
    FDocuments->AddOpenFile(UntitledFileName, true);
    // 3. The file named on the command line.
    Run([this] { FFileCommands->OpenStartupFile(FServices.Arguments); },
        "opening the start-up file");
    // 4.
    UpdateCaption(OpenFiles()[sdtMain->CurrentIndex()].FileName);
    // 5. A manual's item works only when the manual was there at start.
    manPHP->setEnabled(ManualPresent(FServices.ExecutableDir, PHPManualFile));
    manMySQL->setEnabled(ManualPresent(FServices.ExecutableDir, MySQLManualFile));
}

namespace {
QString &ApplicationTitleStore()
{
    static QString title = QLatin1String(TfMain::ApplicationTitle);
    return title;
}
} // namespace

QString TfMain::ApplicationTitleText()
{
    return ApplicationTitleStore();
}

void TfMain::SetApplicationTitle(const QString &title)
{
    ApplicationTitleStore() = title;
}

void TfMain::UpdateCaption(const QString &fileName)
{
    const QString caption =
        FileNamePart(fileName) + QStringLiteral(" - ") + QLatin1String(ApplicationTitle);
    // Qt takes "[*]" in a title for its unsaved-changes mark and drops it; doubled, it shows as
    // it stands, so a file named x[*]y.txt keeps its name in the caption.
    setWindowTitle(QString(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
    SetApplicationTitle(caption);
    // A screen reader names the text it reads after the document it belongs to.
    sMain->setAccessibleName(FileNamePart(fileName));
}

QMenu *TfMain::createPopupMenu()
{
    // Qt's own menu of the toolbars, on the menu bar and the toolbar row, shows check marks,
    // which no menu of this program has, and would bring back a toolbar closed for the run.
    return nullptr;
}

void TfMain::Run(const std::function<void()> &command, const QAction *what)
{
    // The command's own caption names it: "Save &As..." is "Save As".
    QString name = what->text().remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    Run(command, name.toUtf8().constData());
}

void TfMain::Run(const std::function<void()> &command, const char *what)
{
    try {
        command();
    } catch (const std::bad_alloc &) {
        // The failed allocation is given back by now: the box and the program can go on.
        ShowError(QStringLiteral("Out of memory: %1 was not completed.")
                      .arg(what ? QString::fromUtf8(what) : QStringLiteral("the command")));
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("An unexpected error occurred."));
    }
    FocusEditor();
}

void TfMain::FocusEditor()
{
    // Typing after any command goes into the document. A command chosen from a menu by
    // keyboard can leave the keyboard with Qt's menu bar, and a closed dialog or box hands it
    // back to whichever control had it before, the menu bar included: the next keys would be
    // lost until Tab was pressed.
    if (sMain && !sMain->hasFocus())
        sMain->setFocus(Qt::OtherFocusReason);
}

void TfMain::ShowError(const QString &text)
{
    try {
        FServices.Prompts->Show({QStringLiteral("Error"), text, TMsgIcon::Error, TMsgButtons::Ok});
        // Nothing may leave the event loop's reach, not even a failing error box, and there is
        // nowhere else to tell of it.
        // NOLINTNEXTLINE(bugprone-empty-catch)
    } catch (...) {
    }
}

void TfMain::closeEvent(QCloseEvent *event)
{
    bool canClose = false;
    FClosing = true;
    Run([&] { canClose = FormCloseQuery(this); }, "closing the window");
    FClosing = false;
    event->setAccepted(canClose);
}

bool TfMain::FormCloseQuery(QObject *)
{
    return FFileCommands->CloseQuery();
}

void TfMain::sMainModified(QObject *, int, int modificationType, const char *, int, int, int, int,
                           int)
{
    FDocuments->Modified(modificationType);
}

void TfMain::sdtMainChange(QObject *)
{
    FDocuments->TabChanged();
}

void TfMain::aNewExecute(QObject *)
{
    Run([this] { FFileCommands->New(); }, aNew);
}
void TfMain::aOpenExecute(QObject *)
{
    Run([this] { FFileCommands->Open(); }, aOpen);
}
void TfMain::aSaveExecute(QObject *)
{
    Run([this] { FFileCommands->Save(); }, aSave);
}
void TfMain::aSaveAsExecute(QObject *)
{
    Run([this] { FFileCommands->SaveAs(); }, aSaveAs);
}
void TfMain::aCloseExecute(QObject *)
{
    Run([this] { FFileCommands->Close(); }, aClose);
}
void TfMain::aExitExecute(QObject *)
{
    Run([this] { FFileCommands->Exit(); }, aExit);
}
void TfMain::aPreviousExecute(QObject *)
{
    Run([this] { FDocuments->Previous(); }, aPrevious);
}
void TfMain::aNextExecute(QObject *)
{
    Run([this] { FDocuments->Next(); }, aNext);
}
void TfMain::aUndoExecute(QObject *)
{
    Run([this] { sMain->Undo(); }, aUndo);
}
void TfMain::aRedoExecute(QObject *)
{
    Run([this] { sMain->Redo(); }, aRedo);
}
void TfMain::aCutExecute(QObject *)
{
    Run([this] { sMain->Cut(); }, aCut);
}
void TfMain::aCopyExecute(QObject *)
{
    Run([this] { sMain->Copy(); }, aCopy);
}
void TfMain::aPasteExecute(QObject *)
{
    Run([this] { sMain->Paste(); }, aPaste);
}
void TfMain::aHighlightPHPExecute(QObject *)
{
    Run([this] { sMain->SetSelectedLanguage(QString::fromLatin1(LanguageName::Php)); },
        aHighlightPHP);
}
void TfMain::aHighlightCSSExecute(QObject *)
{
    Run([this] { sMain->SetSelectedLanguage(QString::fromLatin1(LanguageName::Css)); },
        aHighlightCSS);
}
void TfMain::aHighlightNoneExecute(QObject *)
{
    Run([this] { sMain->SetSelectedLanguage(QString::fromLatin1(LanguageName::Plain)); },
        aHighlightNone);
}

void TfMain::TBXItem36Click(QObject *)
{
    Run([this] { InsertDoctype(*sMain); }, TBXItem36);
}

void TfMain::manPHPClick(QObject *)
{
    Run([this] { OpenManual(*FServices.Desktop, FServices.ExecutableDir, PHPManualFile); }, manPHP);
}

void TfMain::manMySQLClick(QObject *)
{
    Run([this] { OpenManual(*FServices.Desktop, FServices.ExecutableDir, MySQLManualFile); },
        manMySQL);
}

void TfMain::sMainUriDropped(QObject *sender, const QUrl &uri)
{
    FormFilesDropped(sender, {uri});
}

void TfMain::FormFilesDropped(QObject *, const QList<QUrl> &uris)
{
    const bool waiting = !FDropped.isEmpty();
    FDropped += uris;
    // Opened once the drop is over: an error box shown inside it would keep the program that
    // dragged (a file manager) waiting for the drop's answer until the box was closed.
    if (!waiting)
        QMetaObject::invokeMethod(this, &TfMain::OpenDroppedFiles, Qt::QueuedConnection);
}

void TfMain::OpenDroppedFiles()
{
    const QList<QUrl> uris = std::exchange(FDropped, {});
    for (const QUrl &uri : uris)
        Run([this, &uri] { FFileCommands->OpenDropped(uri); }, "opening a dropped file");
}
