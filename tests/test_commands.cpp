// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include "app/Pictures.h"
#include "app/TMenuBar.h"
#include "app/TToolbarWindow.h"
#include "documents/TDocumentTabSync.h"
#include "editor/TSciDocumentTabControl.h"
#include "editor/TScintilla.h"

#include <QAction>
#include <QApplication>
#include <QColorSpace>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <new>

namespace {

// Converts to one fixed pixel format, since QImage's equality depends on the format as well as the
// pixels. ARGB32 is not premultiplied, so qAlpha and the colour of a pixel can be read from the
// result as they stand.
QImage ImageOf(const QIcon &icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// What a menu shows, one line per entry: "-" for a separator, "Caption > [...]" for a
// submenu, otherwise the caption and the shortcut text shown beside it.
QStringList Describe(const QMenu *menu)
{
    // The checks below run from most to least specific: a separator has no caption worth printing,
    // and an entry with a submenu is expanded by recursion before its shortcut is considered. So
    // &New with Ctrl+N becomes "&New\tCtrl+N", and a submenu comes out as one line such as
    // "Toolbars > [File, View, Edit]".
    QStringList lines;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            lines << QStringLiteral("-");
        else if (a->menu())
            lines << a->text() + QStringLiteral(" > [") +
                         Describe(a->menu()).join(QStringLiteral(", ")) + QStringLiteral("]");
        else if (a->shortcut().isEmpty())
            lines << a->text();
        else
            lines << a->text() + QLatin1Char('\t') +
                         a->shortcut().toString(QKeySequence::NativeText);
    }
    return lines;
}

// Lists object names rather than captions, so the result does not change with the texts. A
// drop-down is listed under the name of its menu, not of the menu's action, which is why the
// highlighter button appears as TBXSubmenuItem6.
QStringList ToolbarItems(const QToolBar *toolbar)
{
    QStringList names;
    for (const QAction *a : toolbar->actions())
        names << (a->isSeparator() ? QStringLiteral("-")
                  : a->menu()      ? a->menu()->objectName()
                                   : a->objectName());
    return names;
}

// The tooltip a widget shows when the mouse rests at pos; "" when it shows none.
QString ToolTipAt(QWidget *widget, QPoint pos)
{
    // A sentinel tip that only a tooltip of the widget can replace.
    const QString sentinel = QStringLiteral("(none)");
    // With this text already up, a widget that leaves the tooltip alone can be told from one that
    // sets its own. Without it, text left from an earlier check could pass for an answer.
    QToolTip::showText(QPoint(1, 1), sentinel);
    // The event is built by hand and delivered directly, so no real mouse has to move or rest. It
    // carries the position twice, in widget and in screen coordinates.
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    // A widget that ignores the event leaves the sentinel, and one that clears the tip leaves
    // nothing; both end as an empty string, so callers compare with QString() for "no tooltip".
    return text == sentinel ? QString() : text;
}

// Floats a toolbar as dragging it off the dock and letting go does; its tool window.
TToolbarWindow *Float(QToolBar *toolbar)
{
    // Giving the toolbar window flags of its own makes it a top-level window and hides it, hence
    // the show() that follows.
    toolbar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    toolbar->show();
    // The tool window is found by name among the direct children of the toolbar's parent: for
    // tbxFile it is tbxFileWindow.
    auto *window = toolbar->parentWidget()->findChild<TToolbarWindow *>(
        toolbar->objectName() + QStringLiteral("Window"), Qt::FindDirectChildrenOnly);
    // The toolbar may reach its tool window only after further events, so this keeps the event
    // loop running until it has. Null means the window was not found or the toolbar did not arrive
    // in time; callers verify the result before using it.
    return window && QTest::qWaitFor([&] { return toolbar->window() == window; }) ? window
                                                                                  : nullptr;
}

// Gives null when the toolbar does not hold the action, or holds it as something other than a
// button, such as a separator. EveryToolbarButtonGivesTheKeyboardBackToTheEditor relies on that
// null to find which toolbar an action belongs to.
QToolButton *ButtonOf(QToolBar *toolbar, QAction *action)
{
    return qobject_cast<QToolButton *>(toolbar->widgetForAction(action));
}

} // namespace

// Checks the window's commands, menus, toolbars, pictures and shortcuts through Qt Test, which
// calls the private slots one by one and feeds a slot from the rows of its _data partner. A test
// that needs a window builds its own TWindowFixture, so open tabs and floated toolbars do not
// carry over to the next test or row. f.W() is that window, and f.Prompts holds prepared dialog
// answers and records the boxes and dialogs that were asked for. Tests that send keys to the
// editor call ShowActive first, because shortcuts depend on an active window.
class TestCommands : public QObject {
    Q_OBJECT
private slots:
    // The row tag is also the object name by which the test finds the action, so it must match
    // exactly. A picture of -1 stands for a command without an icon.
    void ItemsCarryTheirTableValues_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortCut");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<int>("picture");
        using K = QKeySequence;
        // An empty key sequence. Rows that use it expect a tooltip without a key in brackets:
        // aOpen gives "Open Document", while aNew with its key gives "New Document (Ctrl+N)".
        const K none;
        QTest::newRow("aNew") << "&New" << K(Qt::CTRL | Qt::Key_N) << "New Document (Ctrl+N)" << 5;
        QTest::newRow("aOpen") << "&Open..." << none << "Open Document" << 6;
        QTest::newRow("aSave") << "&Save" << none << "Save Document" << 10;
        QTest::newRow("aSaveAs") << "Save &As..." << none << "Save Document As" << -1;
        QTest::newRow("aClose") << "&Close" << none << "Close This File" << -1;
        QTest::newRow("aExit") << "E&xit" << none << "Exit this application" << -1;
        QTest::newRow("aPrevious")
            << "&Previous" << K(Qt::CTRL | Qt::Key_B) << "Previous (Ctrl+B)" << 0;
        QTest::newRow("aNext") << "&Next" << K(Qt::CTRL | Qt::Key_F) << "Next (Ctrl+F)" << 1;
        QTest::newRow("aHighlightPHP") << "P&HP/HTML/XML" << K(Qt::CTRL | Qt::ALT | Qt::Key_P)
                                       << "PHP/HTML/XML (Ctrl+Alt+P)" << 12;
        QTest::newRow("aHighlightCSS")
            << "&CSS" << K(Qt::CTRL | Qt::ALT | Qt::Key_S) << "CSS (Ctrl+Alt+S)" << 12;
        QTest::newRow("aUndo") << "&Undo" << none << "Undo" << 11;
        QTest::newRow("aRedo") << "&Redo" << none << "Redo" << 9;
        QTest::newRow("aHighlightNone") << "Plain &Text" << K(Qt::CTRL | Qt::ALT | Qt::Key_T)
                                        << "Plain Text (Ctrl+Alt+T)" << 12;
        QTest::newRow("aCut") << "Cu&t" << none << "Cut" << 3;
        QTest::newRow("aCopy") << "&Copy" << none << "Copy" << 2;
        QTest::newRow("aPaste") << "&Paste" << none << "Paste" << 7;
        QTest::newRow("TBXItem36") << "XHTML Doctype" << none << "XHTML Doctype" << -1;
        QTest::newRow("manPHP") << "PHP Manual" << K(Qt::Key_F1) << "PHP Manual (F1)" << -1;
        QTest::newRow("manMySQL") << "MySQL Manual" << K(Qt::Key_F2) << "MySQL Manual (F2)" << -1;
        QTest::newRow("TBXItem25") << "File" << none << "File" << -1;
        QTest::newRow("TBXItem26") << "View" << none << "View" << -1;
        QTest::newRow("TBXItem27") << "Edit" << none << "Edit" << -1;
    }
    // Runs once per row, each time with a new window, and compares one action with its row.
    void ItemsCarryTheirTableValues()
    {
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortCut);
        QFETCH(QString, toolTip);
        QFETCH(int, picture);
        TWindowFixture f;
        auto *action = f.W().findChild<QAction *>(QLatin1String(QTest::currentDataTag()));
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortCut);
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        // Qt may leave shortcut texts out of context menus, depending on platform and style. The
        // flag is checked on the action itself, since the same action can appear in more than one
        // menu.
        QVERIFY(action->isShortcutVisibleInContextMenu());
        QCOMPARE(action->toolTip(), toolTip);
        QVERIFY(!action->isCheckable());
        QVERIFY(action->isVisible());
        // Every shortcut is the window's, tried before the focused control.
        QVERIFY(f.W().actions().contains(action));
        // An icon is compared at both sizes because an icon can hold a separate drawing for each.
        // For aSave, picture 10, that means Picture(10) small and then large.
        if (picture < 0) {
            QVERIFY(action->icon().isNull());
        } else {
            QCOMPARE(ImageOf(action->icon(), SmallPictureSize),
                     ImageOf(Picture(picture), SmallPictureSize));
            QCOMPARE(ImageOf(action->icon(), LargePictureSize),
                     ImageOf(Picture(picture), LargePictureSize));
        }
    }

    void CommandsAreNeverDisabledAndOnlyTheManualsDependOnTheirFiles()
    {
        TWindowFixture f; // no manuals beside the program
        for (QAction *a : f.W().actions()) {
            const bool manual = a == f.W().manPHP || a == f.W().manMySQL;
            // The two sides must differ: a manual's action has to be disabled and any other
            // enabled. The object name in the message tells which action of the loop failed.
            QVERIFY2(a->isEnabled() != manual, qPrintable(a->objectName()));
        }
        // The same number as the rows of ItemsCarryTheirTableValues_data. Adding a command to the
        // window means adding a row there and raising this count.
        QCOMPARE(f.W().actions().size(), 22);
    }

    void PicturesAreDrawnAtBothSizesAndAllDiffer()
    {
        QList<QImage> seen;
        for (int i = 0; i < PictureCount; ++i) {
            for (int size : {SmallPictureSize, LargePictureSize}) {
                const QPixmap pixmap = Picture(i).pixmap(size, size);
                QVERIFY2(!pixmap.isNull(),
                         qPrintable(QStringLiteral("picture %1 at %2").arg(i).arg(size)));
                // Asking an icon for a size can yield a smaller pixmap without any error, so the
                // size is checked as well as the presence of a pixmap.
                QCOMPARE(pixmap.size(), QSize(size, size));
            }
            const QImage image = ImageOf(Picture(i), LargePictureSize);
            // Drawn: opaque pixels of more than one colour.
            QSet<QRgb> colours;
            // Only fully opaque pixels count. The half-transparent ones along smoothed edges would
            // otherwise add shades of their own and let a nearly blank picture pass.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        colours.insert(image.pixel(x, y));
            // Takes at least three distinct opaque colours, counted at the large size.
            QVERIFY2(colours.size() > 2, qPrintable(QString::number(i)));
            // Each picture is compared with all earlier ones, so two indexes that lead to the same
            // drawing fail at the later index, which the message names.
            QVERIFY2(!seen.contains(image), qPrintable(QString::number(i)));
            seen << image;
        }
        // Valid indexes end at PictureCount - 1; the first one past the end yields a null icon.
        QVERIFY(Picture(PictureCount).isNull());
    }

    // The pictures are drawn at build time. Each size the window asks for, at single and
    // double density and in every mode, is the very image Qt's SVG engine draws from the
    // source file at run time; the window icon is its two PNG files.
    void PicturesEqualTheirDrawingsAndTheWindowIconItsFiles()
    {
        // The position in this array is the picture number used elsewhere: names[5] is "new", the
        // picture of aNew, and names[12] is "highlighter". Reordering the pictures means
        // reordering this list too.
        const char *names[PictureCount] = {"previous", "next", "copy",       "cut",   "book",
                                           "new",      "open", "paste",      "print", "redo",
                                           "save",     "undo", "highlighter"};
        // The drawings and PNG files are read from the source tree while the test runs, so the
        // build has to define this path and the tree has to be present.
        const QString source = QString::fromUtf8(QUARN_SOURCE_DIR);
        for (int i = 0; i < PictureCount; ++i) {
            const QIcon drawing(source + QStringLiteral("/app/pictures/%1.svg").arg(names[i]));
            // Reading an SVG through QIcon depends on a Qt plugin, and without it the pixmap is
            // null. QSKIP leaves the whole function, so the window icon checks further down are
            // not reached either.
            if (drawing.pixmap(16, 16).isNull())
                QSKIP("Qt's SVG icon engine is not installed");
            for (int size : {SmallPictureSize, LargePictureSize})
                for (qreal ratio : {1.0, 2.0})
                    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                        const QSize side(size, size);
                        // Both icons get the same logical size, density and mode. At a ratio of
                        // 2.0 the image has twice as many pixels per side, and the disabled and
                        // selected looks are derived from the normal one, so each combination is
                        // compared separately.
                        QCOMPARE(Picture(i).pixmap(side, ratio, mode).toImage(),
                                 drawing.pixmap(side, ratio, mode).toImage());
                    }
            // Between the drawn sizes: scaled from the next larger drawing.
            QCOMPARE(Picture(i).pixmap(QSize(24, 24), 1.5).size(), QSize(36, 36));
        }

        const QIcon window = WindowIcon();
        // The list is compared in order, smaller size first, and shows that the icon offers these
        // two sizes and no further ones.
        QCOMPARE(window.availableSizes(), (QList<QSize>{QSize(48, 48), QSize(256, 256)}));
        // Pixels only: a PNG file also tags its image with a colour space, which nothing
        // here draws with.
        const auto pixels = [](QImage image) {
            // Drops the tag only; the pixel values are not converted.
            image.setColorSpace(QColorSpace());
            // In premultiplied form a fully transparent pixel is zero in every channel, so colours
            // hidden under zero alpha cannot make two images differ.
            return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        for (int size : {48, 256})
            QCOMPARE(pixels(window.pixmap(size, size).toImage()),
                     pixels(QImage(source + QStringLiteral("/data/icons/quarn-%1.png").arg(size))));
        // QIcon scales down but not up: 64 is made from the 256 image, while a request for 512
        // gets the 256 image at its own size.
        QCOMPARE(window.pixmap(64, 64).size(), QSize(64, 64));
        QCOMPARE(window.pixmap(512, 512).size(), QSize(256, 256));
    }

    void MenuTreeShowsCaptionsSeparatorsAndShortcutsInOrder()
    {
        TWindowFixture f;
        const QMenuBar *bar = f.W().tbxMenu;
        // A native menu bar would be drawn by the platform outside the window, and then the
        // geometry, focus and key tests on this bar would have nothing to work on.
        QVERIFY(!bar->isNativeMenuBar());
        QCOMPARE(f.W().menuBar(), bar);
        QStringList titles;
        for (const QAction *a : bar->actions())
            titles << a->text();
        // The ampersands belong to the captions: they mark the letters that
        // AltAndATitleLetterOpenThatMenu presses.
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Insert", "&Help"}));
        QCOMPARE(bar->actions().at(0)->menu(), f.W().TBXSubmenuItem1);
        QCOMPARE(bar->actions().at(4)->menu(), f.W().TBXSubmenuItem5);

        QCOMPARE(Describe(f.W().TBXSubmenuItem1),
                 (QStringList{"&New\tCtrl+N", "-", "&Open...", "&Save", "Save &As...", "-",
                              "&Close", "-", "E&xit"}));
        QCOMPARE(Describe(f.W().TBXSubmenuItem2),
                 (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste"}));
        // The Toolbars submenu lists File, View, Edit, while the toolbars themselves stand as
        // File, Edit, View. The two orders are separate expectations.
        QCOMPARE(Describe(f.W().TBXSubmenuItem3),
                 (QStringList{"Toolbars > [File, View, Edit]", "&Previous\tCtrl+B", "&Next\tCtrl+F",
                              "-", "P&HP/HTML/XML\tCtrl+Alt+P", "&CSS\tCtrl+Alt+S",
                              "Plain &Text\tCtrl+Alt+T"}));
        QCOMPARE(Describe(f.W().TBXSubmenuItem4), (QStringList{"XHTML Doctype"}));
        QCOMPARE(Describe(f.W().TBXSubmenuItem5),
                 (QStringList{"PHP Manual\tF1", "MySQL Manual\tF2"}));
        // Describe shows captions only, so the identity of the submenu is checked by pointer.
        QCOMPARE(f.W().TBXSubmenuItem3->actions().at(0)->menu(), f.W().TBXSubmenuItem7);
        // Titles carry no pictures.
        for (const QAction *a : bar->actions())
            QVERIFY(a->icon().isNull());
        QVERIFY(f.W().TBXSubmenuItem7->icon().isNull());
    }

    void ToolbarsStandOnOneRowUnderTheMenuBar()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        // Listed from left to right as expected on screen; the last check in the loop compares
        // each toolbar with the one before it.
        const QList<QToolBar *> toolbars{f.W().tbxFile, f.W().tbxEdit, f.W().tbxView};
        const QStringList captions{"File Menu", "Edit Menu", "View Menu"};
        for (int i = 0; i < toolbars.size(); ++i) {
            QToolBar *t = toolbars[i];
            QCOMPARE(t->windowTitle(), captions[i]);
            QCOMPARE(f.W().toolBarArea(t), Qt::TopToolBarArea);
            // A toolbar break would start a new row. Together with the equal y below, this pins
            // all three toolbars to one row.
            QVERIFY(!f.W().toolBarBreak(t));
            QCOMPARE(t->allowedAreas(), Qt::TopToolBarArea);
            QVERIFY(t->isMovable());
            QVERIFY(t->isFloatable());
            QVERIFY(!t->isFloating());
            QCOMPARE(t->iconSize(), QSize(LargePictureSize, LargePictureSize));
            QCOMPARE(t->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(t->isVisible());
            QCOMPARE(t->y(), f.W().tbxFile->y());
            QVERIFY(t->geometry().top() >= f.W().menuBar()->geometry().bottom());
            if (i > 0)
                QVERIFY(t->x() >= toolbars[i - 1]->geometry().right());
        }
        // The document tabs fill the rest; nothing else docks anywhere.
        QCOMPARE(f.W().centralWidget(), f.W().sdtMain);
        QVERIFY(f.W().sdtMain->geometry().top() >= f.W().tbxFile->geometry().bottom());
        QVERIFY(f.W().findChildren<QDockWidget *>().isEmpty());

        QCOMPARE(ToolbarItems(f.W().tbxFile), (QStringList{"aNew", "-", "aOpen", "aSave"}));
        QCOMPARE(ToolbarItems(f.W().tbxEdit),
                 (QStringList{"aUndo", "aRedo", "-", "aCut", "aCopy", "aPaste"}));
        // The highlighter drop-down stands between the two navigation buttons.
        QCOMPARE(ToolbarItems(f.W().tbxView),
                 (QStringList{"aPrevious", "TBXSubmenuItem6", "aNext"}));
    }

    void HighlighterDropDownOpensTheThreeHighlighterCommands()
    {
        TWindowFixture f;
        QMenu *menu = f.W().TBXSubmenuItem6;
        // A menu placed on a toolbar is represented by its menuAction, so that is the action to
        // look the button up by.
        QToolButton *button = ButtonOf(f.W().tbxView, menu->menuAction());
        QVERIFY(button);
        // InstantPopup opens the menu on a plain click, without a separate arrow or a delay.
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(ImageOf(button->icon(), LargePictureSize), ImageOf(Picture(12), LargePictureSize));
        QCOMPARE(menu->title(), QStringLiteral("Highlighter"));
        // Compares pointers, so the drop-down must hold the very actions that the View menu shows.
        // A change to one of them then appears in both places.
        QCOMPARE(menu->actions(), (QList<QAction *>{f.W().aHighlightPHP, f.W().aHighlightCSS,
                                                    f.W().aHighlightNone}));
        // A QMenu does not show the tooltips of its actions unless this is switched on.
        QVERIFY(menu->toolTipsVisible());
    }

    void ToolTipsShowInOpenMenusAndFloatingToolbarsOnly()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        // Open menus, one at a time. The item that opens the Toolbars submenu shows its
        // caption and so no tooltip.
        QMenu *highlighter = f.W().TBXSubmenuItem6;
        // Each row names a menu, an item in it and the expected tooltip; an empty string means
        // that none may appear.
        const struct {
            QMenu *Menu;
            QAction *Item;
            QString Expected;
        } rows[] = {
            {f.W().TBXSubmenuItem1, f.W().aNew, QStringLiteral("New Document (Ctrl+N)")},
            {f.W().TBXSubmenuItem1, f.W().aSaveAs, QStringLiteral("Save Document As")},
            {f.W().TBXSubmenuItem5, f.W().manPHP, QStringLiteral("PHP Manual (F1)")},
            {f.W().TBXSubmenuItem3, f.W().aHighlightPHP,
             QStringLiteral("PHP/HTML/XML (Ctrl+Alt+P)")},
            {f.W().TBXSubmenuItem3, f.W().TBXSubmenuItem7->menuAction(), QString()},
            {highlighter, f.W().aHighlightNone, QStringLiteral("Plain Text (Ctrl+Alt+T)")},
        };
        for (const auto &row : rows) {
            // popup() returns at once, unlike exec(), so the test goes on while the menu is open.
            // The wait that follows makes sure the menu is on screen before its item is probed.
            row.Menu->popup(QPoint(50, 50));
            QVERIFY(QTest::qWaitForWindowExposed(row.Menu));
            QCOMPARE(ToolTipAt(row.Menu, row.Menu->actionGeometry(row.Item).center()),
                     row.Expected);
            // Closed before the next row, which may open the same menu again.
            row.Menu->hide();
        }

        // Menu titles show none.
        QMenuBar *bar = f.W().tbxMenu;
        QCOMPARE(ToolTipAt(bar, bar->actionGeometry(f.W().TBXSubmenuItem1->menuAction()).center()),
                 QString());

        // Docked toolbars show none; floating, their buttons do; docked again, none.
        QToolButton *newButton = ButtonOf(f.W().tbxFile, f.W().aNew);
        QToolButton *cutButton = ButtonOf(f.W().tbxEdit, f.W().aCut);
        QToolButton *highlighterButton = ButtonOf(f.W().tbxView, highlighter->menuAction());
        QCOMPARE(ToolTipAt(newButton, newButton->rect().center()), QString());
        QCOMPARE(ToolTipAt(highlighterButton, highlighterButton->rect().center()), QString());
        QCOMPARE(ToolTipAt(f.W().tbxFile, QPoint(2, 2)), QString());

        for (QToolBar *t : {f.W().tbxFile, f.W().tbxEdit, f.W().tbxView})
            QVERIFY(Float(t));
        QCOMPARE(ToolTipAt(newButton, newButton->rect().center()),
                 QStringLiteral("New Document (Ctrl+N)"));
        QCOMPARE(ToolTipAt(cutButton, cutButton->rect().center()), QStringLiteral("Cut"));
        QCOMPARE(ToolTipAt(highlighterButton, highlighterButton->rect().center()),
                 QStringLiteral("Highlighter"));

        // Only the File toolbar is docked again, to show that the tooltip goes away with the
        // floating state and does not stay once it has been enabled.
        f.W().findChild<TToolbarWindow *>(QStringLiteral("tbxFileWindow"))->Dock();
        QCOMPARE(f.W().tbxFile->window(), &f.W());
        QCOMPARE(ToolTipAt(newButton, newButton->rect().center()), QString());
    }

    // Keys pressed with the editor focused.
    void ShortcutsRunTheirCommandBeforeTheEditorSeesTheKey()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        TScintilla *editor = f.W().sMain;
        // The keys below are sent to the editor, which must really hold the focus for the test to
        // show that a shortcut wins over the focused control.
        QCOMPARE(QApplication::focusWidget(), editor);

        // The window starts with one tab, so New makes two and selects the new one at index 1. The
        // text length is checked after the keys because a key that got through could leave a
        // character behind.
        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->Count(), 2);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 1);
        QCOMPARE(editor->TextLength(), 0);

        // On the last tab Next has nothing to do, and still takes the key.
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 1);
        QCOMPARE(editor->TextLength(), 0);

        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 0);
        QCOMPARE(f.W().windowTitle(), QStringLiteral("Untitled - quarn"));
        // On the first tab Previous has nothing to do, and still takes the key.
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 0);
        QCOMPARE(editor->TextLength(), 0);

        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 1);
        QCOMPARE(editor->TextLength(), 0);
        QCOMPARE(f.W().sdtMain->Count(), 2);
        // Neither tab may count as changed after all this switching; a stray character would have
        // marked one.
        QVERIFY(!f.W().OpenFiles()[0].Modified);
        QVERIFY(!f.W().OpenFiles()[1].Modified);

        QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(editor->SelectedLanguage(), QStringLiteral("PHP"));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(editor->SelectedLanguage(), QStringLiteral("CSS"));
        QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
        // Plain text is reported under the language name "null", a real string and not an empty
        // one.
        QCOMPARE(editor->SelectedLanguage(), QStringLiteral("null"));
        QCOMPARE(editor->TextLength(), 0);
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    void KeysWithoutACommandRunNone_data()
    {
        // The key travels as an int and is cast back in the test. In the rows, a single modifier
        // is wrapped in Qt::KeyboardModifiers because the stored type must match the column
        // exactly; two modifiers joined with | have that type already.
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Ctrl+Shift+N")
            << int(Qt::Key_N) << (Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Ctrl+Shift+B")
            << int(Qt::Key_B) << (Qt::ControlModifier | Qt::ShiftModifier);
    }
    void KeysWithoutACommandRunNone()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        // Sets up two tabs with the first one current: New moves to index 1 and Previous back to
        // 0. A stray New would then show as a third tab, and a stray Next as index 1.
        f.W().aNew->trigger();
        f.W().aPrevious->trigger();
        QTest::keyClick(f.W().sMain, Qt::Key(key), modifiers);
        // A dialog would have been answered by nobody, and recorded as an error box.
        QCOMPARE(f.W().sdtMain->Count(), 2);
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 0);
        // An Open or Save started by the key would leave a trace in one of these two lists.
        QVERIFY(f.Prompts.DialogsSeen.empty());
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    void AltAndATitleLetterOpenThatMenu_data()
    {
        // Each key is the letter after the ampersand in a menu title, and the second column is the
        // object name of the menu it has to open.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "TBXSubmenuItem1";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << "TBXSubmenuItem2";
        QTest::newRow("Alt+V") << int(Qt::Key_V) << "TBXSubmenuItem3";
        QTest::newRow("Alt+I") << int(Qt::Key_I) << "TBXSubmenuItem4";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "TBXSubmenuItem5";
    }
    void AltAndATitleLetterOpenThatMenu()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        auto *opened = f.W().findChild<QMenu *>(menu);
        QVERIFY(opened);
        // Makes sure the visible menu found below was opened by the key and not before it.
        QVERIFY(!opened->isVisible());
        QTest::keyClick(f.W().sMain, Qt::Key(key), Qt::AltModifier);
        QVERIFY(opened->isVisible());
        QCOMPARE(f.W().sMain->TextLength(), 0);
        // An open popup takes over mouse and keyboard input, so it is closed before the window
        // goes away.
        opened->hide();
    }

    void MenuKeysSelectTheFirstTitleWithoutOpeningIt_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::newRow("F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers();
        // Alt is itself a modifier, so it is also reported as held, as a real press of the key
        // would do.
        QTest::newRow("Alt") << int(Qt::Key_Alt) << Qt::KeyboardModifiers(Qt::AltModifier);
    }
    void MenuKeysSelectTheFirstTitleWithoutOpeningIt()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, held);
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        QMenuBar *bar = f.W().menuBar();
        QAction *file = bar->actions().first();
        // Press and release are sent as two separate events and the bar is looked at only after
        // both, so a title that is selected and dropped again on release would fail.
        QTest::keyPress(f.W().sMain, Qt::Key(key), held);
        QTest::keyRelease(f.W().sMain, Qt::Key(key), held);
        QCOMPARE(bar->activeAction(), file);
        QVERIFY(bar->hasFocus());
        QVERIFY(!file->menu()->isVisible());
        QCOMPARE(f.W().sMain->TextLength(), 0);
        // From the selected title the arrow key opens its menu.
        QTest::keyClick(bar, Qt::Key_Down);
        QVERIFY(file->menu()->isVisible());
        file->menu()->hide();
    }

    void MenuItemToolbarButtonAndShortcutRunTheSameHandler()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        // Each route to New adds one tab, so the count runs from 1 to 4: toolbar button, menu
        // item, then shortcut. A route that fired twice or not at all breaks the next count.
        QTest::mouseClick(ButtonOf(f.W().tbxFile, f.W().aNew), Qt::LeftButton);
        QCOMPARE(f.W().sdtMain->Count(), 2);

        QMenu *file = f.W().TBXSubmenuItem1;
        file->popup(QPoint(50, 50));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        // As a hand does, onto the item in a few moves first: Qt 6.8's menu takes a click only
        // once the pointer has moved in it since it opened.
        const QPoint item = file->actionGeometry(f.W().aNew).center();
        // Steps of 4 pixels from 32 pixels left of the item's centre to the centre itself, where
        // step is 0.
        for (int step = 8; step >= 0; --step)
            QTest::mouseMove(file, item - QPoint(step * 4, 0));
        QTest::mouseClick(file, Qt::LeftButton, {}, item);
        QCOMPARE(f.W().sdtMain->Count(), 3);
        QVERIFY(!file->isVisible());

        QTest::keyClick(f.W().sMain, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->Count(), 4);

        QTest::mouseClick(ButtonOf(f.W().tbxView, f.W().aPrevious), Qt::LeftButton);
        // With four tabs the last one, index 3, was current, so one Previous leads to index 2.
        QCOMPARE(f.W().sdtMain->CurrentIndex(), 2);
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    void EveryToolbarButtonGivesTheKeyboardBackToTheEditor()
    {
        // The keyboard elsewhere (the menu bar, as after a menu chosen by keyboard): each button
        // of the three toolbars, and each item of the Highlighter drop-down, ends with the
        // editor focused, dialogs cancelled.
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        QList<QAction *> actions;
        for (QToolBar *bar : {f.W().tbxFile, f.W().tbxEdit, f.W().tbxView})
            for (QAction *a : bar->actions())
                if (!a->isSeparator())
                    actions << (a->menu() ? a->menu()->actions() : QList<QAction *>{a});
        // Three from File, five from Edit, and five from View, where the drop-down counts as its
        // three items. This keeps the loop below from passing over an empty or short list.
        QCOMPARE(actions.size(), 13);
        for (QAction *a : actions) {
            // Moves the focus away first; otherwise the editor would still have it from the
            // previous round and the check would prove nothing.
            f.W().tbxMenu->setFocus();
            QVERIFY(!f.W().sMain->hasFocus());
            // An empty answer cancels a file dialog, for those commands that ask for a file.
            // Without a prepared answer the dialog would end in an error box, which the last check
            // rejects.
            f.Prompts.FileAnswers.push_back(std::nullopt);
            QToolButton *button = nullptr;
            // Keeps the first button found. An item of the drop-down has no button on any toolbar,
            // so button stays null and the action is triggered directly.
            for (QToolBar *bar : {f.W().tbxFile, f.W().tbxEdit, f.W().tbxView})
                button = button ? button : ButtonOf(bar, a);
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                a->trigger(); // an item of the drop-down's menu
            // Most commands ask for nothing and leave the answer unused. Clearing it keeps exactly
            // one answer ready for each round.
            f.Prompts.FileAnswers.clear();
            QVERIFY2(f.W().sMain->hasFocus(), qPrintable(a->objectName()));
        }
        QVERIFY(f.Prompts.BoxesSeen.empty());
    }

    void AnErrorInACommandShowsTheBoxAndTheCommandsStayUsable()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        // Open asks for a file, which nobody answers here: the guard shows that as an error.
        f.W().aOpen->trigger();
        // Exactly one box: the error is reported once, and it does not leave the command handler
        // as an exception.
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(1));
        QCOMPARE(f.Prompts.BoxesSeen[0].Icon, TMsgIcon::Error);
        // A command run after the failure still works and adds its tab.
        QTest::keyClick(f.W().sMain, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.W().sdtMain->Count(), 2);
    }

    void RunningOutOfMemoryInACommandNamesTheCommand()
    {
        TWindowFixture f;
        // Run takes the work and, optionally, a command name for the message. The exception must
        // not escape from it, or the second call would not be reached.
        f.W().Run([] { throw std::bad_alloc(); }, "Paste");
        f.W().Run([] { throw std::bad_alloc(); });
        QCOMPARE(f.Prompts.BoxesSeen.size(), size_t(2));
        QCOMPARE(f.Prompts.BoxesSeen[0].Title, QStringLiteral("Error"));
        QCOMPARE(f.Prompts.BoxesSeen[0].Text,
                 QStringLiteral("Out of memory: Paste was not completed."));
        // Without a name the message falls back to "the command".
        QCOMPARE(f.Prompts.BoxesSeen[1].Text,
                 QStringLiteral("Out of memory: the command was not completed."));
    }

    void NoMenuOfTheWindowShowsACheckMark()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        // findChildren searches all levels, so submenus and the highlighter drop-down are
        // included.
        for (QMenu *menu : f.W().findChildren<QMenu *>())
            for (QAction *action : menu->actions())
                QVERIFY2(!action->isCheckable(),
                         qPrintable(menu->objectName() + ": " + action->text()));
        // Qt's own menu of the toolbars, offered on a right click on the menu bar or the
        // toolbar row, has a check mark per toolbar: the window offers none.
        QVERIFY(!f.W().createPopupMenu());
        int popups = 0;
        QTimer closer;
        // A menu opened with exec() would run an event loop of its own and block the sendEvent
        // below. The timer still fires inside that loop, counts the popup and closes it, so a
        // failure ends in a wrong count and not in a hanging test.
        QObject::connect(&closer, &QTimer::timeout, [&popups] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                ++popups;
                popup->close();
            }
        });
        closer.start(10);
        for (QWidget *target : std::initializer_list<QWidget *>{f.W().tbxMenu, f.W().tbxFile,
                                                                f.W().tbxEdit, f.W().tbxView}) {
            // A point 2 pixels from the right edge, halfway down.
            const QPoint at(target->width() - 2, target->height() / 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &event);
            // Three times the timer's interval, so a popup that opens without blocking is also
            // noticed before the next target is tried.
            QTest::qWait(30);
        }
        QCOMPARE(popups, 0);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Floating, a toolbar is a small tool window titled with its caption. Its edge resizes it;
    // a double-click on its title docks it again on the toolbar row; it hides while the
    // application is inactive; its close button hides it for the rest of the run, and
    // View › Toolbars does not bring it back.
    void AFloatingToolbarIsATitledToolWindow_data()
    {
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QString>("caption");
        // The entry in View › Toolbars that belongs to the toolbar, used after the toolbar has
        // been closed.
        QTest::addColumn<QString>("item");
        QTest::newRow("File") << "tbxFile"
                              << "File Menu"
                              << "TBXItem25";
        QTest::newRow("View") << "tbxView"
                              << "View Menu"
                              << "TBXItem26";
        QTest::newRow("Edit") << "tbxEdit"
                              << "Edit Menu"
                              << "TBXItem27";
    }
    void AFloatingToolbarIsATitledToolWindow()
    {
        QFETCH(QString, toolbar);
        QFETCH(QString, caption);
        QFETCH(QString, item);
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        auto *bar = f.W().findChild<QToolBar *>(toolbar);
        auto *action = f.W().findChild<QAction *>(item);
        QVERIFY(bar && action);

        TToolbarWindow *window = Float(bar);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowType(), Qt::Tool);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->parentWidget(), &f.W());
        QVERIFY(window->TitleRect().contains(window->CloseButtonRect()));
        // QRect::bottom() is the last row inside the rectangle, so + 1 means that the toolbar
        // begins directly under the title with no gap.
        QCOMPARE(bar->geometry().top(), window->TitleRect().bottom() + 1);
        QCOMPARE(bar->geometry().width(), window->TitleRect().width());
        QVERIFY(bar->width() >= bar->sizeHint().width());

        // The right edge makes it wider.
        const QSize before = window->size();
        // The last pixel column inside the window, at half height and so away from the corners.
        const QPoint edge(window->width() - 1, window->height() / 2);
        QTest::mousePress(window, Qt::LeftButton, {}, edge);
        QTest::mouseMove(window, edge + QPoint(40, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(40, 0));
        // Dragging by 40 pixels adds exactly 40 to the width and nothing to the height; the
        // toolbar inside then has to fill the new width.
        QCOMPARE(window->size(), before + QSize(40, 0));
        QCOMPARE(bar->width(), window->TitleRect().width());

        // The signal is emitted by hand, so the test does not need another application to take the
        // focus.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!window->isVisible());
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(window->isVisible());

        QTest::mouseDClick(window, Qt::LeftButton, {},
                           window->TitleRect().topLeft() + QPoint(4, 4));
        QCOMPARE(bar->window(), &f.W());
        // Docking hides the tool window but does not destroy it, which the next Float confirms by
        // returning the same pointer.
        QVERIFY(!window->isVisible());
        QCOMPARE(f.W().toolBarArea(bar), Qt::TopToolBarArea);
        QVERIFY(!f.W().toolBarBreak(bar));
        QVERIFY(bar->isVisible());

        QCOMPARE(Float(bar), window);
        QTest::mouseClick(window, Qt::LeftButton, {}, window->CloseButtonRect().center());
        QVERIFY(!window->isVisible());
        QVERIFY(!bar->isVisible());
        action->trigger();
        // Going inactive and active again normally brings a floating toolbar back. One that was
        // closed by its button must stay hidden through it.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!bar->isVisible());
        QVERIFY(!action->isChecked());
        // Closing one toolbar leaves the other two visible: the expected visibility is true for
        // every toolbar but this one.
        for (QToolBar *other : f.W().findChildren<QToolBar *>())
            QCOMPARE(other->isVisible(), other != bar);
    }

    // A window too narrow for the menu titles shows them on further lines, in order, each whole
    // and inside the window; the bar grows and the toolbars stand under it. A title on a further
    // line opens its menu under it, by mouse, by F10 and the arrow keys, and by its accelerator.
    void MenuTitlesWrapOntoFurtherLinesInANarrowWindow()
    {
        TWindowFixture f;
        QVERIFY(ShowActive(f.W()));
        auto *bar = qobject_cast<TMenuBar *>(f.W().tbxMenu);
        // The line count and the title rectangles come from TMenuBar, so the window's menu bar has
        // to be of that class.
        QVERIFY(bar);
        QCOMPARE(bar->LineCount(), 1);
        // The height with a single line serves as the measure for the wrapped bar and is expected
        // back at the end.
        const int oneLine = bar->height();

        f.W().resize(200, 640);
        // A resize can take effect only after further events, so the conditions are retried until
        // they hold or time runs out.
        QTRY_COMPARE(f.W().width(), 200);
        QTRY_VERIFY(bar->LineCount() > 1);
        QCOMPARE(bar->height(), bar->heightForWidth(200));
        QCOMPARE(bar->width(), 200);
        // Every line has to add nearly a full line's height, with 2 pixels of allowance per line.
        // If one line were 22 pixels high, three lines would need at least 60.
        QVERIFY(bar->height() >= bar->LineCount() * (oneLine - 2));
        QRect previous;
        for (QAction *title : bar->actions()) {
            const QRect rect = bar->TitleRect(title);
            QVERIFY(QRect(0, 0, 200, bar->height()).contains(rect));
            // Reading order: a title lies either entirely below the one before it, or on the same
            // line and entirely to its right. The first title has no predecessor, so previous is
            // still null.
            QVERIFY(previous.isNull() || rect.top() > previous.bottom() ||
                    (rect.top() == previous.top() && rect.left() > previous.right()));
            previous = rect;
        }
        QVERIFY(f.W().tbxFile->y() > bar->geometry().bottom());

        QAction *help = bar->actions().last();
        const QRect helpRect = bar->TitleRect(help);
        QVERIFY(helpRect.top() > 0);
        // The pixel just under the title's lower left corner, in screen coordinates. All three
        // ways of opening the menu must place it there.
        const QPoint under = bar->mapToGlobal(helpRect.bottomLeft() + QPoint(0, 1));
        // F10 and the arrow keys reach it.
        QTest::keyClick(f.W().sMain, Qt::Key_F10);
        QCOMPARE(bar->activeAction(), bar->actions().first());
        // Four steps lead from File over Edit, View and Insert to Help, across the line breaks.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(bar, Qt::Key_Right);
        QTest::keyClick(bar, Qt::Key_Down);
        QTRY_VERIFY(help->menu()->isVisible());
        QCOMPARE(help->menu()->pos(), under);
        help->menu()->hide();
        // Takes the bar out of keyboard selection, so that the click below starts from the bar's
        // normal state.
        QTest::keyClick(bar, Qt::Key_Escape);
        // And so does the mouse.
        QTest::mouseClick(bar, Qt::LeftButton, {}, helpRect.center());
        QTRY_VERIFY(help->menu()->isVisible());
        QCOMPARE(help->menu()->pos(), under);
        help->menu()->hide();
        QTest::keyClick(f.W().sMain, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(help->menu()->isVisible());
        QCOMPARE(help->menu()->pos(), under);
        help->menu()->hide();

        // Wide enough for all titles again: the bar must return to one line and its first height,
        // so wrapping leaves nothing behind.
        f.W().resize(870, 640);
        QTRY_COMPARE(bar->LineCount(), 1);
        QTRY_COMPARE(bar->height(), oneLine);
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
