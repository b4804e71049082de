// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the window open as Open opens them; other drops are the engine's.
#include "TestSupport.h"

#include "documents/TDocumentTabSync.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// Drags mime over widget's middle and drops it there, as the platform's drag code delivers it;
// true when the widget (or the one above it that took the drag) accepted the drop.
bool Drop(QWidget *widget, std::unique_ptr<QMimeData> data)
{
    // Both events keep a bare pointer to the mime data and don't own it, so data has to stay alive
    // in this function until the last event is handled.
    const QMimeData *mime = data.get();
    const QPoint at = widget->rect().center();
    // A drop is sent just after an accepted enter: Qt remembers which widget took the drag and
    // hands the later drop to it, so skipping this step would leave the drop without a target.
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    // The files open once the drop is over.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Builds a drag as a file manager offers it: a list of addresses, kept in the order given, which
// the tests rely on when they check tabs and boxes by index.
std::unique_ptr<QMimeData> Uris(const QList<QUrl> &uris)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(uris);
    return mime;
}

// Builds a drag that carries text and no addresses, so it can't be taken for a file drop.
std::unique_ptr<QMimeData> Text(const QString &text)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(text);
    return mime;
}

} // namespace

class TestDrops : public QObject {
    Q_OBJECT
private slots:
    // Names the four places a file may land. The test turns each name into a widget, and a name it
    // doesn't know falls through to the window itself.
    void DroppedFilesOpenOneTabEachInOrder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("text") << "text";
        QTest::newRow("tab strip") << "tabs";
        QTest::newRow("toolbar") << "toolbar";
        QTest::newRow("window") << "window";
    }
    void DroppedFilesOpenOneTabEachInOrder()
    {
        // One empty tab: the first file takes it over, the second gets a tab of its own; the
        // drop inserts nothing.
        QFETCH(QString, target);
        QTemporaryDir dir;
        WriteFileBytes(dir.filePath("a.css"), "p { }\n");
        WriteFileBytes(dir.filePath("b.php"), "<?php\n");
        TWindowFixture f;
        TfMain &w = f.W();
        // The casts give the branches one common pointer type, QWidget, which the chained
        // conditional needs.
        QWidget *widget = target == "text"      ? w.sMain->viewport()
                          : target == "tabs"    ? static_cast<QWidget *>(w.sdtMain->TabBar())
                          : target == "toolbar" ? static_cast<QWidget *>(w.tbxEdit)
                                                : static_cast<QWidget *>(&w);
        QVERIFY(Drop(widget, Uris({QUrl::fromLocalFile(dir.filePath("a.css")),
                                   QUrl::fromLocalFile(dir.filePath("b.php"))})));
        // Two files make two tabs, not three, because a.css reuses the empty tab the fixture
        // starts with.
        QCOMPARE(w.sdtMain->Count(), 2);
        QCOMPARE(w.OpenFiles()[0].FileName, dir.filePath("a.css"));
        QCOMPARE(w.OpenFiles()[1].FileName, dir.filePath("b.php"));
        // After the drop the editor shows the last file of the list, so text, language and caption
        // are checked against b.php.
        QCOMPARE(w.sMain->Text(), QByteArray("<?php\n"));
        QCOMPARE(w.sMain->SelectedLanguage(), QStringLiteral("PHP"));
        QCOMPARE(w.windowTitle(), QStringLiteral("b.php - quarn"));
        // Had the engine also inserted the dropped addresses as text, the document would now be
        // modified.
        QVERIFY(!w.OpenFiles()[1].Modified);
        // The strip is moved to the first tab and TabChanged is then called directly, before the
        // editor's text is read, to see that a.css was loaded whole too.
        w.sdtMain->Activate(0);
        w.Documents().TabChanged();
        QCOMPARE(w.sMain->Text(), QByteArray("p { }\n"));
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    // One drop mixes four addresses that fail for different reasons with one good file, which
    // comes last, so it opens only if the failures before it don't end the run.
    void WhatCannotBeOpenedGetsAnErrorBoxAndTheRestStillOpen()
    {
        QTemporaryDir dir;
        WriteFileBytes(dir.filePath("ok.txt"), "ok");
        QDir(dir.path()).mkdir("folder");
        TWindowFixture f;
        TfMain &w = f.W();
        QVERIFY(Drop(w.sMain->viewport(), Uris({QUrl("http://example.invalid/x.php"),
                                                QUrl::fromLocalFile(dir.filePath("missing.php")),
                                                QUrl::fromLocalFile(dir.filePath("folder")),
                                                QUrl("file://otherhost/srv/y.php"),
                                                QUrl::fromLocalFile(dir.filePath("ok.txt"))})));
        // One box comes up per failure, in list order: web address 0, missing file 1, folder 2,
        // file on another host 3. The size_t cast is there because QCOMPARE wants both sides of
        // one type.
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(4));
        QCOMPARE(f.Prompts.BoxesSeen[0].Text,
                 QStringLiteral("Cannot open \"http://example.invalid/x.php\": only files on this "
                                "computer can be opened."));
        // Just the start is compared, since the reason that follows isn't what this test is about.
        QVERIFY(f.Prompts.BoxesSeen[1].Text.startsWith(
            QStringLiteral("Cannot open file \"%1\".").arg(dir.filePath("missing.php"))));
        QVERIFY(f.Prompts.BoxesSeen[2].Text.startsWith(
            QStringLiteral("Cannot open file \"%1\".").arg(dir.filePath("folder"))));
        QVERIFY(f.Prompts.BoxesSeen[3].Text.contains(QStringLiteral("file://otherhost/srv/y.php")));
        for (const TMessageBox &box : f.Prompts.BoxesSeen)
            QCOMPARE(box.Title, QStringLiteral("Error"));
        // The failed addresses used up no tab, so ok.txt still found the empty one to take over
        // and the count stays at one.
        QCOMPARE(w.sdtMain->Count(), 1);
        QCOMPARE(w.OpenFiles()[0].FileName, dir.filePath("ok.txt"));
        QCOMPARE(w.sMain->Text(), QByteArray("ok"));
    }

    void PlainTextIsTheEnginesToInsertAndElsewhereRefused()
    {
        TWindowFixture f;
        TfMain &w = f.W();
        QVERIFY(Drop(w.sMain->viewport(), Text(QStringLiteral("words"))));
        QCOMPARE(w.sMain->Text(), QByteArray("words"));
        // Off the text area the same kind of drag has to come back unaccepted. The checks after it
        // show that nothing reached the document and no tab or box appeared.
        QVERIFY(!Drop(w.tbxFile, Text(QStringLiteral("more"))));
        QCOMPARE(w.sMain->Text(), QByteArray("words"));
        QCOMPARE(w.sdtMain->Count(), 1);
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }
};

QTEST_MAIN(TestDrops)
#include "test_drops.moc"
