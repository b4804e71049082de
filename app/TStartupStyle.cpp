// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TStartupStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include <functional>

namespace {

// An icon that is made on first use; until then it costs nothing. Every question asked of it
// goes to the icon it stands for, which is made once.
class TDeferredIconEngine : public QIconEngine {
public:
    explicit TDeferredIconEngine(std::function<QIcon()> make) : FMake(std::move(make)) {}

    QIconEngine *clone() const override
    {
        auto *copy = new TDeferredIconEngine(FMake);
        copy->FIcon = FIcon;
        return copy;
    }
    QString key() const override { return QStringLiteral("quarn-deferred"); }
    bool isNull() override { return false; }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Real().availableSizes(mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Real().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // Qt up to 6.7 asks in device pixels, Qt 6.8 on in the icon's own (logical) ones.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        return Real().pixmap(size, scale, mode, state);
#else
        return Real().pixmap(size / scale, scale, mode, state);
#endif
    }

private:
    const QIcon &Real()
    {
        if (FMake) {
            FIcon = FMake();
            FMake = nullptr;
        }
        return FIcon;
    }

    std::function<QIcon()> FMake;
    QIcon FIcon;
};

} // namespace

TStartupStyle::TStartupStyle(QStyle *base) : QProxyStyle(base)
{
    // Code that asks which style is in use by its object name sees the platform's.
    if (base)
        setObjectName(base->objectName());
}

QIcon TStartupStyle::standardIcon(StandardPixmap which, const QStyleOption *option,
                                  const QWidget *widget) const
{
    if ((which != SP_ToolBarHorizontalExtensionButton &&
         which != SP_ToolBarVerticalExtensionButton) ||
        (option && option->type != QStyleOption::SO_Default))
        return QProxyStyle::standardIcon(which, option, widget);
    // The bars ask with a plain option made from the asking widget, of which the icon depends
    // on the layout direction only. The copy keeps no pointer to the widget, which may be gone
    // by the time the icon is drawn.
    const bool hasOption = option != nullptr;
    QStyleOption copy = hasOption ? *option : QStyleOption();
    copy.styleObject = nullptr;
    const QPointer<const TStartupStyle> self(this);
    return QIcon(new TDeferredIconEngine([self, which, hasOption, copy]() -> QIcon {
        const QStyleOption *asked = hasOption ? &copy : nullptr;
        if (self)
            return self->QProxyStyle::standardIcon(which, asked);
        return QApplication::style()->standardIcon(which, asked);
    }));
}

void InstallStartupStyle()
{
    const QString name = QApplication::style()->name();
    if (QStyle *base = QStyleFactory::create(name))
        QApplication::setStyle(new TStartupStyle(base));
}
