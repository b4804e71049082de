// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TFileDropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

// Filters the widget's drag events before the widget sees them, accepts those that carry URLs and
// calls the given function while the drop is being handled; as the widget's child, the filter is
// destroyed with it.
TFileDropTarget::TFileDropTarget(QWidget *target, std::function<void(const QList<QUrl> &)> dropped)
    : QObject(target), FDropped(std::move(dropped))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool TFileDropTarget::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Drag enter and move events derive from QDropEvent, so one cast serves all three.
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            FDropped(drop->mimeData()->urls());
        return true;
    }
    default:
        return false;
    }
}
