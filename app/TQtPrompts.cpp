// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TQtPrompts.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Qt appends the default extension to every typed name without a dot, even one that exists as
// typed: README would become README.php, "File not found". In the open dialog a name that
// exists is taken as it stands; the extension goes only onto one that does not.
class TQtFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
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
};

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
    TQtFileDialog qt(FOwner);
    ConfigureFileDialog(qt, dialog);
    if (qt.exec() != QDialog::Accepted || qt.selectedFiles().isEmpty())
        return false;
    dialog.FileName = qt.selectedFiles().first();
    const int filter = dialog.Filters.indexOf(qt.selectedNameFilter());
    if (filter >= 0)
        dialog.FilterIndex = filter + 1;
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
    case TMsgIcon::Information: qt->setIcon(QMessageBox::Information); break;
    case TMsgIcon::Question: qt->setIcon(QMessageBox::Question); break;
    case TMsgIcon::Warning: qt->setIcon(QMessageBox::Warning); break;
    case TMsgIcon::Error: qt->setIcon(QMessageBox::Critical); break;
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
    case QMessageBox::YesRole: return TMsgAnswer::Yes;
    case QMessageBox::NoRole: return TMsgAnswer::No;
    case QMessageBox::AcceptRole:
        return box.Buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::Other;
    default: return TMsgAnswer::Other;
    }
}

TMsgAnswer TQtPrompts::Show(const TMessageBox &box)
{
    const std::unique_ptr<QMessageBox> qt = BuildMessageBox(box, FOwner);
    qt->exec();
    return AnswerOf(*qt, box);
}
