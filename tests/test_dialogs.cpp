// SPDX-License-Identifier: GPL-3.0-or-later
// The real dialogs and message boxes are set up as the program needs them.
#include "TestSupport.h"

#include "app/TQtPrompts.h"
#include "documents/FileDialogs.h"
#include "editor/LanguageDefinition.h"

#include "documents/TDocumentTabSync.h"
#include "documents/TFileCommands.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <optional>
#include <utility>

namespace {

// The order matters: tests read this list 0-based, while a dialog's FilterIndex counts from 1, so
// FilterIndex 3 is Filters[2], the stylesheets.
const QStringList Filters = {"PHP Files (*.php)", "HTML File (*.htm *.html)",
                             "Cascading Stylesheets (*.css)", "Plain Text (*.txt)",
                             "All Files (*)"};

// Gives the labels in the order of box.buttons(), mnemonic ampersands included. A button the box
// holds but has explicitly hidden is left out, so callers compare what the user can pick.
QStringList VisibleButtons(const QMessageBox &box)
{
    QStringList texts;
    for (QAbstractButton *b : box.buttons())
        if (!b->isHidden())
            texts << b->text();
    return texts;
}

// Once a modal window of type T shows, hands it to act (from inside its own event loop).
template <typename T> QPointer<QTimer> WhenShown(const std::function<void(T *)> &act)
{
    // A modal call blocks its caller, so the timer has to be running before that call. It has no
    // parent and frees itself once it has fired; until then it goes on polling, unless the caller
    // deletes it.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        // With no modal window, or one of another type on top, the cast gives null and the next
        // tick tries again.
        auto *shown = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        // Stopped before act runs, because act may enter another event loop in which this timer
        // would tick again. It is freed with deleteLater since its own signal is still being
        // delivered.
        poll->stop();
        poll->deleteLater();
        act(shown);
    });
    poll->start();
    // The QPointer turns null when the timer is gone, so a caller may delete through it whether or
    // not the window ever showed.
    return poll;
}

// The real main window with the real dialogs and boxes.
struct TRealWindow {
    explicit TRealWindow(const QStringList &arguments = {})
    {
        // The services carry pointers to this struct's own members, so a TRealWindow must stay
        // where it was built.
        TServices services;
        services.Prompts = &Prompts;
        services.Desktop = &Desktop;
        services.Arguments = arguments;
        Window = std::make_unique<TfMain>(services);
        Prompts.SetOwner(Window.get());
    }
    // Prompts and Desktop are declared before Window, so they are constructed before it and
    // destroyed after it. Putting Window first would leave it with pointers to destroyed members
    // during its own destruction.
    TQtPrompts Prompts;
    TFakeDesktop Desktop;
    std::unique_ptr<TfMain> Window;
};

// What a box shows: its text, and how it is shown.
struct TShownBox {
    QString Title;
    QString LabelText;
    Qt::TextFormat Format = Qt::AutoText;
};

// Copies the values out while the box is open, so a test can check them after it has closed. If
// the label is not found, the text is empty and the format AutoText, and the PlainText comparisons
// fail instead of crashing.
TShownBox Inspect(QMessageBox *box)
{
    // This is the object name Qt itself gives the label with a message box's main text.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    return {box->windowTitle(), label ? label->text() : QString(),
            label ? label->textFormat() : Qt::AutoText};
}

} // namespace

// The tests share no mutable state: each builds its own dialogs, boxes or window. Boxes opened
// with open() return at once and are driven directly, while those the program runs itself are
// answered through WhenShown.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void OpenDialog()
    {
        QFileDialog qt;
        ConfigureFileDialog(qt, MakeOpenDialog());
        QCOMPARE(qt.windowTitle(), QStringLiteral("Open Document"));
        QCOMPARE(qt.nameFilters(), Filters);
        QCOMPARE(qt.selectedNameFilter(), Filters[0]);
        QCOMPARE(qt.defaultSuffix(), QStringLiteral("php"));
        QCOMPARE(qt.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(qt.fileMode(), QFileDialog::ExistingFile);
        // With ReadOnly set, Qt's dialog would refuse to rename or delete files or create folders.
        QVERIFY(!qt.testOption(QFileDialog::ReadOnly));
        QVERIFY(qt.isSizeGripEnabled());
    }

    void SaveDialogAsSaveAsSetsItUp()
    {
        TFileDialog d = MakeSaveDialog();
        d.DefaultExt = "css";
        d.FilterIndex = 3;
        QFileDialog qt;
        ConfigureFileDialog(qt, d);
        QCOMPARE(qt.windowTitle(), QStringLiteral("Save Document As"));
        QCOMPARE(qt.nameFilters(), Filters);
        QCOMPARE(qt.selectedNameFilter(), Filters[2]);
        QCOMPARE(qt.defaultSuffix(), QStringLiteral("css"));
        QCOMPARE(qt.acceptMode(), QFileDialog::AcceptSave);
        // Qt's own question about replacing an existing file is turned off, so accepting such a
        // name closes the dialog without it.
        QVERIFY(qt.testOption(QFileDialog::DontConfirmOverwrite));
        // A fresh save dialog has no default extension, so the "css" above came from the change to
        // d alone.
        QCOMPARE(MakeSaveDialog().DefaultExt, QString());
    }

    void FilterIndexIsTheFiltersPlaceOrNothing()
    {
        // Each pattern as the dialogs list it, 1-based; a pattern they do not offer has no place
        // (no silent first filter), and every language's save pattern is one they offer.
        const std::pair<const char *, std::optional<int>> cases[] = {{"*.php", 1},
                                                                     {"*.htm *.html", 2},
                                                                     {"*.css", 3},
                                                                     {"*.txt", 4},
                                                                     {"*", 5},
                                                                     {"*.html", std::nullopt},
                                                                     {"*.xml", std::nullopt},
                                                                     {"", std::nullopt}};
        for (const auto &[pattern, index] : cases)
            QVERIFY2(FilterIndexOf(pattern) == index, pattern);
        // Together with the "*" row above, this ties the constant to 5, the last place in the
        // list.
        QCOMPARE(FilterIndexOf("*"), std::optional<int>(AllFilesFilterIndex));
        for (const TSciLangItem &language : DesignLanguageList())
            QVERIFY2(FilterIndexOf(language.SaveFilterPattern), language.SaveFilterPattern);
    }

    void ConfirmBoxHasYesAndNoAndEscapeIsNeither()
    {
        const TMessageBox request{"Confirm", "Thie file", TMsgIcon::Question, TMsgButtons::YesNo};
        // Left to itself, QMessageBox takes a lone No button as its escape button, so Escape or
        // closing would count as No. The box must report Other for both.
        for (const char *how : {"escape", "close"}) {
            auto box = BuildMessageBox(request, nullptr);
            QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
            QCOMPARE(box->icon(), QMessageBox::Question);
            box->open();
            QCOMPARE(VisibleButtons(*box), (QStringList{"&Yes", "&No"}));
            if (QByteArray(how) == "escape")
                QTest::keyClick(box.get(), Qt::Key_Escape);
            else
                box->close();
            QVERIFY(!box->isVisible());
            QCOMPARE(AnswerOf(*box, request), TMsgAnswer::Other);
        }
        // The texts must match the button labels exactly, ampersand included; otherwise nothing is
        // clicked.
        for (const auto &[text, answer] :
             {std::pair{"&Yes", TMsgAnswer::Yes}, std::pair{"&No", TMsgAnswer::No}}) {
            auto box = BuildMessageBox(request, nullptr);
            box->open();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String(text))
                    b->click();
            QCOMPARE(AnswerOf(*box, request), answer);
        }
    }

    // Enter answers the box's default: Yes unless the box asks for No (the question before
    // overwriting another program's change).
    void EnterAnswersTheDefault()
    {
        for (const TMsgAnswer wanted : {TMsgAnswer::Yes, TMsgAnswer::No}) {
            const TMessageBox request{"Confirm", "The file", TMsgIcon::Question, TMsgButtons::YesNo,
                                      wanted};
            auto box = BuildMessageBox(request, nullptr);
            box->open();
            // The key goes to the box and not to a button, so the box's default button decides the
            // answer.
            QTest::keyClick(box.get(), Qt::Key_Return);
            QVERIFY(!box->isVisible());
            QCOMPARE(AnswerOf(*box, request), wanted);
        }
    }

    void ErrorBoxHasOneOkButton()
    {
        const TMessageBox request{"Error", "The filename", TMsgIcon::Error, TMsgButtons::Ok};
        auto box = BuildMessageBox(request, nullptr);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->open();
        QCOMPARE(VisibleButtons(*box), QStringList{"OK"});
        QTest::keyClick(box.get(), Qt::Key_Return);
        QCOMPARE(AnswerOf(*box, request), TMsgAnswer::Ok);
    }

    void BoxesShowTheirTextAsPlainText()
    {
        // A file name that looks like markup, in the "Error" box of a missing start-up file
        // and in the "Confirm" box of Close.
        QTemporaryDir dir;
        const QString missing = dir.filePath("<i>z.php");
        std::vector<TShownBox> shown;
        // Set up before the window is built, because the start-up box appears and waits during
        // that construction.
        WhenShown<QMessageBox>([&shown](QMessageBox *box) {
            shown.push_back(Inspect(box));
            QTest::keyClick(box, Qt::Key_Return);
        });
        TRealWindow r({missing});
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].Title, QStringLiteral("Error"));
        QCOMPARE(shown[0].Format, Qt::PlainText);
        QCOMPARE(shown[0].LabelText,
                 QStringLiteral("The filename \"%1\" can not be found.").arg(missing));

        const QString page = dir.filePath("<b>page.php");
        WriteFileBytes(page, "a");
        r.Window->FileCommands().OpenDocument(page);
        // Typing makes the document differ from its file, which is what makes Close ask.
        QTest::keyClicks(r.Window->sMain, "x");
        // The first helper has fired and is spent, so the second box needs its own.
        WhenShown<QMessageBox>([&shown](QMessageBox *box) {
            shown.push_back(Inspect(box));
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String("&No"))
                    b->click();
        });
        r.Window->aCloseExecute(nullptr);
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[1].Title, QStringLiteral("Confirm"));
        QCOMPARE(shown[1].Format, Qt::PlainText);
        // This box names the file without its folder, unlike the start-up error, which shows the
        // whole path.
        QVERIFY(shown[1].LabelText.startsWith("Thie file \"<b>page.php\" has not been saved."));
        // Answering No closed the page unsaved, and an Untitled document stands in first place.
        QCOMPARE(r.Window->OpenFiles()[0].FileName, QStringLiteral("Untitled"));
    }

    void OpenDialogTakesATypedNameThatExistsAsItStands_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        QTest::newRow("README") << "README"
                                << "README";
        QTest::newRow("Makefile") << "Makefile"
                                  << "Makefile";
        QTest::newRow("with a dot") << "notes.txt"
                                    << "notes.txt";
        // The one row whose typed name is not in the folder: "index" becomes "index.php". "README"
        // has no dot either but exists, so it must not gain an extension.
        QTest::newRow("missing as typed: the default extension") << "index"
                                                                 << "index.php";
    }
    void OpenDialogTakesATypedNameThatExistsAsItStands()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        // Each file holds its own name and a newline, so the editor's text shows which file was
        // opened.
        for (const char *name : {"README", "Makefile", "notes.txt", "index.php"})
            WriteFileBytes(dir.filePath(name), QByteArray(name) + "\n");
        TRealWindow r;
        const QString folder = dir.path();
        WhenShown<QFileDialog>([typed, folder](QFileDialog *dialog) {
            // In the files' folder, the name is typed bare.
            dialog->setDirectory(folder);
            // Qt's own file dialog gives its name field this object name.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            name->setText(typed);
            // Qt's "File not found" box would wait for an answer: it is dismissed, and the
            // dialog cancelled, so that the test fails rather than waits.
            const QPointer<QTimer> notFound =
                WhenShown<QMessageBox>([](QMessageBox *box) { box->reject(); });
            // If Qt puts up its box, this call returns after the box is dismissed, as the timer
            // above ticks inside the box's event loop.
            QTest::keyClick(name, Qt::Key_Return);
            // When no box came, the timer is still polling and would reject some later message
            // box. Deleting a null pointer does nothing.
            delete notFound.data();
            if (dialog->isVisible())
                dialog->reject();
        });
        // Blocks until the function above has ended the dialog, so the checks below see the
        // finished result.
        r.Window->aOpenExecute(nullptr);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(r.Window->OpenFiles()[0].FileName, dir.filePath(opened));
        QCOMPARE(r.Window->sMain->Text(), opened.toUtf8() + "\n");
        QCOMPARE(r.Window->windowTitle(), opened + " - quarn");
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
