// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QWidget;

// Makes a widget take drops of files (text/uri-list) and hand over their URIs, in the order
// dropped; other drags it leaves alone. The text has its own, the engine's.
class TFileDropTarget : public QObject {
public:
    TFileDropTarget(QWidget *target, std::function<void(const QList<QUrl> &)> dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QList<QUrl> &)> FDropped;
};
