// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TQtPrompts.h"

#include "app/TPathProbe.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// How long the window waits for a file system to answer what the dialog is about to ask it.
// Local disks answer in microseconds; a server that takes longer is taken as not answering.
constexpr std::chrono::milliseconds AnswerDeadline{500};

// What the dialog asks on entering the folder PATH with TEXT still in its name field: it lists
// the folder, and looks the text up inside it.
TPathProbe EnteringQuestions(const QString &path, const QString &text)
{
    TPathProbe probe;
    probe.Stat.append({path + QLatin1Char('/') + text, path});
    probe.Listed = path;
    return probe;
}

// What the dialog asks the file system once its name field holds TEXT in the folder DIR: it
// looks the text up inside the folder (even when it is a full path), and the path the text
// names; and, when it is about to enter or list that (ENTERING), what entering it asks.
TPathProbe TextQuestions(const QString &dir, const QString &text, bool entering)
{
    const QString prefix = dir + QLatin1Char('/');
    QString named = text;
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        named = QDir::homePath() + text.mid(1);
    const bool absolute = named.startsWith(QLatin1Char('/'));
    named = QDir::cleanPath(absolute ? named : prefix + text);
    const QString namedFolder = QFileInfo(named).path();
    TPathProbe probe = entering ? EnteringQuestions(named, text) : TPathProbe();
    probe.Stat.prepend({named, namedFolder});
    probe.Stat.prepend({prefix + text, absolute ? dir : namedFolder});
    return probe;
}

// Qt's dialog asks the file system about its name field's text on the window's thread, at each
// change of the text and when the text or a listed folder is entered. A folder on a network or
// FUSE file system whose server has stopped answering made that wait forever, and the window
// froze. This filter first asks the same on a thread of its own: a key (or a double-click on
// a listed folder) goes on to the dialog only when the answer comes within a short while;
// otherwise it is refused with a message, and the window stays usable.
class TAnswerGuard : public QObject {
public:
    TAnswerGuard(QFileDialog &dialog, QLineEdit &edit)
        : QObject(&dialog), FDialog(dialog), FEdit(edit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        TPathProbe probe;
        if (event->type() == QEvent::KeyPress) {
            const auto &key = *static_cast<QKeyEvent *>(event);
            auto *view = qobject_cast<QAbstractItemView *>(watched);
            if (view && view != FEdit.completer()->popup()) {
                if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
                    return false;
                if (!EnteringListed(view->currentIndex(), probe))
                    return false;
            } else {
                // Return enters a folder the text names; a slash lists it for completion.
                const QString text = TextAfter(key);
                const bool entering = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
                                      text.endsWith(QLatin1Char('/'));
                probe = TextQuestions(FDialog.directory().absolutePath(), text, entering);
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto *view = qobject_cast<QAbstractItemView *>(watched->parent());
            const auto &mouse = *static_cast<QMouseEvent *>(event);
            if (!view || !EnteringListed(view->indexAt(mouse.position().toPoint()), probe))
                return false;
        } else {
            return false;
        }
        const TProbeResult answer = AskWithin(probe, AnswerDeadline);
        if (answer.Answered)
            return false;
        event->accept();
        Refuse(answer.Folder);
        return true;
    }

private:
    // The questions entering the listed entry INDEX asks, where it is a folder.
    bool EnteringListed(const QModelIndex &index, TPathProbe &probe) const
    {
        if (!index.isValid() || !index.data(QFileSystemModel::FilePathRole).isValid())
            return false;
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        probe = EnteringQuestions(path, FEdit.text());
        return true;
    }

    // The name field's text once it has taken KEY.
    QString TextAfter(const QKeyEvent &key)
    {
        FShadow.setText(FEdit.text());
        if (FEdit.hasSelectedText())
            FShadow.setSelection(FEdit.selectionStart(),
                                 static_cast<int>(FEdit.selectedText().size()));
        else
            FShadow.setCursorPosition(FEdit.cursorPosition());
        const std::unique_ptr<QKeyEvent> copy(key.clone());
        QCoreApplication::sendEvent(&FShadow, copy.get());
        return FShadow.text();
    }

    void Refuse(const QString &folder)
    {
        if (QCompleter *completer = FEdit.completer())
            completer->popup()->hide();
        const std::unique_ptr<QMessageBox> box =
            BuildMessageBox({QStringLiteral("Error"),
                             QStringLiteral("The folder \"%1\" does not answer.").arg(folder),
                             TMsgIcon::Error, TMsgButtons::Ok},
                            &FDialog);
        box->exec();
    }

    QFileDialog &FDialog;
    QLineEdit &FEdit;
    // Takes a copy of each key to tell the text it makes, without touching the name field.
    QLineEdit FShadow;
};

// Qt appends the default extension to every typed name without a dot, even one that exists as
// typed: README would become README.php, "File not found". In the open dialog a name that
// exists is taken as it stands; the extension goes only onto one that does not.
class TQtFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The folders the dialog has been in.
    const QStringList &Visited() const { return FVisited; }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The name field exists once the dialog is shown (a platform's own dialog has none).
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!FGuard && edit && edit->completer()) {
            FGuard = new TAnswerGuard(*this, *edit);
            edit->installEventFilter(FGuard);
            // Keys typed while the completion list is shown go to the field by way of the
            // list, past the field's filters.
            edit->completer()->popup()->installEventFilter(FGuard);
            for (auto *view : findChildren<QAbstractItemView *>()) {
                if (view->objectName() == QLatin1String("listView") ||
                    view->objectName() == QLatin1String("treeView")) {
                    view->installEventFilter(FGuard);
                    view->viewport()->installEventFilter(FGuard);
                }
            }
            connect(this, &QFileDialog::directoryEntered, this,
                    [this](const QString &folder) { FVisited << folder; });
            FVisited << directory().absolutePath();
        }
        QFileDialog::showEvent(event);
    }

    void accept() override
    {
        const QString suffix = defaultSuffix();
        if (acceptMode() == AcceptOpen && !suffix.isEmpty()) {
            setDefaultSuffix(QString());
            const QStringList asTyped = selectedFiles();
            const bool exist = !asTyped.isEmpty() &&
                               std::all_of(asTyped.begin(), asTyped.end(),
                                           [](const QString &f) { return QFileInfo::exists(f); });
            if (exist) {
                // The chosen path is read back after the dialog closes: the extension stays off.
                QFileDialog::accept();
                // Still open when the name was a folder, which the dialog has entered.
                if (isVisible())
                    setDefaultSuffix(suffix);
                return;
            }
            setDefaultSuffix(suffix);
        }
        QFileDialog::accept();
    }

private:
    TAnswerGuard *FGuard = nullptr;
    QStringList FVisited;
};

// Destroying a dialog waits for the thread that lists its folders, which waits forever in a
// folder whose server does not answer: a dialog that has been in such a folder is hidden and
// kept for the program's life instead.
void Release(TQtFileDialog *dialog)
{
    for (const QString &folder : dialog->Visited()) {
        TPathProbe probe;
        probe.Listed = folder;
        if (!AskWithin(probe, AnswerDeadline).Answered) {
            static auto *kept = new std::vector<QPointer<TQtFileDialog>>;
            dialog->hide();
            dialog->setParent(nullptr, dialog->windowFlags());
            kept->emplace_back(dialog);
            return;
        }
    }
    delete dialog;
}

// Tells a listed file's type and picture by its name alone. Qt's own provider reads a file's
// first bytes whenever its name leaves the type open, and the dialog asks it, on the window's
// thread, about every file it lists: one read that never ends (/proc/kmsg, a file on a network
// or FUSE file system whose server has stopped answering) froze the whole window. A folder is
// listed without opening any of its files.
class TNameIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        // Matched by the name's patterns only: this call never touches the file.
        const QList<QMimeType> byName = FMimeTypes.mimeTypesForFileName(info.fileName());
        const QMimeType mime =
            byName.isEmpty()
                ? FMimeTypes.mimeTypeForName(QStringLiteral("application/octet-stream"))
                : byName.first();
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase FMimeTypes;
};

} // namespace

void ConfigureFileDialog(QFileDialog &qt, const TFileDialog &dialog)
{
    qt.setWindowTitle(dialog.Title);
    qt.setNameFilters(dialog.Filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= dialog.Filters.size())
        qt.selectNameFilter(dialog.Filters.at(dialog.FilterIndex - 1));
    qt.setDefaultSuffix(dialog.DefaultExt);
    qt.setAcceptMode(dialog.ForSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    qt.setFileMode(dialog.ForSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    qt.setOption(QFileDialog::DontConfirmOverwrite, !dialog.ConfirmOverwrite);
    qt.setOption(QFileDialog::ReadOnly, false);
    qt.setSizeGripEnabled(true);
    // Lives as long as the program: a dialog's file list may still ask it while it closes.
    static TNameIconProvider names;
    qt.setIconProvider(&names);
    if (!dialog.FileName.isEmpty())
        qt.selectFile(dialog.FileName);
}

bool TQtPrompts::Execute(TFileDialog &dialog)
{
    const std::unique_ptr<TQtFileDialog, void (*)(TQtFileDialog *)> owned(new TQtFileDialog(FOwner),
                                                                          Release);
    TQtFileDialog &qt = *owned;
    ConfigureFileDialog(qt, dialog);
    if (qt.exec() != QDialog::Accepted || qt.selectedFiles().isEmpty())
        return false;
    dialog.FileName = qt.selectedFiles().first();
    const qsizetype filter = dialog.Filters.indexOf(qt.selectedNameFilter());
    if (filter >= 0)
        dialog.FilterIndex = static_cast<int>(filter) + 1;
    return true;
}

std::unique_ptr<QMessageBox> BuildMessageBox(const TMessageBox &box, QWidget *owner)
{
    auto qt = std::make_unique<QMessageBox>(owner);
    qt->setWindowTitle(box.Title);
    // File names may look like markup (<i>z.php): every box shows its text as it stands.
    qt->setTextFormat(Qt::PlainText);
    qt->setText(box.Text);
    switch (box.Icon) {
    case TMsgIcon::Information:
        qt->setIcon(QMessageBox::Information);
        break;
    case TMsgIcon::Question:
        qt->setIcon(QMessageBox::Question);
        break;
    case TMsgIcon::Warning:
        qt->setIcon(QMessageBox::Warning);
        break;
    case TMsgIcon::Error:
        qt->setIcon(QMessageBox::Critical);
        break;
    }
    if (box.Buttons == TMsgButtons::Ok) {
        QPushButton *ok = qt->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        qt->setDefaultButton(ok);
        qt->setEscapeButton(ok);
    } else {
        QPushButton *yes = qt->addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton *no = qt->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        qt->setDefaultButton(box.Default == TMsgAnswer::No ? no : yes);
        // Escape and the close button must not count as No, which would discard the changes:
        // they press a hidden button that is neither answer.
        QPushButton *none = qt->addButton(QMessageBox::Cancel);
        none->hide();
        qt->setEscapeButton(none);
    }
    return qt;
}

TMsgAnswer AnswerOf(const QMessageBox &qt, const TMessageBox &box)
{
    QAbstractButton *clicked = qt.clickedButton();
    if (!clicked)
        return TMsgAnswer::Other;
    switch (qt.buttonRole(clicked)) {
    case QMessageBox::YesRole:
        return TMsgAnswer::Yes;
    case QMessageBox::NoRole:
        return TMsgAnswer::No;
    case QMessageBox::AcceptRole:
        return box.Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::Other;
    default:
        return TMsgAnswer::Other;
    }
}

TMsgAnswer TQtPrompts::Show(const TMessageBox &box)
{
    const std::unique_ptr<QMessageBox> qt = BuildMessageBox(box, FOwner);
    qt->exec();
    return AnswerOf(*qt, box);
}
