// The real dialogs and message boxes are set up as the program needs them.
#include "TestSupport.h"

#include "app/QtPrompts.h"
#include "documents/FileDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {

const QStringList Filters = {"PHP Files (*.php)", "HTML File (*.htm)",
                             "Cascading Stylesheets (*.css)", "Plain Text (*.txt)",
                             "All Files (*)"};

QStringList VisibleButtons(const QMessageBox &box)
{
    QStringList texts;
    for (QAbstractButton *b : box.buttons())
        if (!b->isHidden())
            texts << b->text();
    return texts;
}

} // namespace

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
        QVERIFY(qt.testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(MakeSaveDialog().DefaultExt, QString());
    }

    void ConfirmBoxHasYesAndNoAndEscapeIsNeither()
    {
        const TMessageBox request{"Confirm", "Thie file", TMsgIcon::Question, TMsgButtons::YesNo};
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
        for (const auto &[text, answer] : {std::pair{"&Yes", TMsgAnswer::Yes},
                                           std::pair{"&No", TMsgAnswer::No}}) {
            auto box = BuildMessageBox(request, nullptr);
            box->open();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String(text))
                    b->click();
            QCOMPARE(AnswerOf(*box, request), answer);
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
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
