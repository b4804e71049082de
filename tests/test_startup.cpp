// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "documents/DocumentTabSync.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void StartsWithOneUntitledTab()
    {
        TWindowFixture f;
        QCOMPARE(f.W().sdtMain->Count(), 1);
        QCOMPARE(f.W().sdtMain->TabBar()->tabText(0), QStringLiteral("&1 Untitled."));
        QCOMPARE(f.W().OpenFiles().Count(), 1);
        QCOMPARE(f.W().OpenFiles()[0].FileName, QStringLiteral("Untitled"));
        QVERIFY(f.W().OpenFiles()[0].IsUntitled);
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Untitled - quarn"));
        QCOMPARE(TfMain::ApplicationTitleText(), f.W().windowTitle());
        QCOMPARE(f.W().sMain->SelectedLanguage(), QStringLiteral("null"));
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
