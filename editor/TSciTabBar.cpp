// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TSciTabBar.h"

#include "editor/Mnemonic.h"
#include "editor/TabBarAccessible.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>

#include <algorithm>

namespace {

// The frame of a tab as the style draws it on top of the strip.
QStyleOptionTab TabOption(const QWidget *bar, const QString &text)
{
    QStyleOptionTab option;
    // Copies the bar's palette, font metrics, direction and state; the caller still has to set
    // what differs per tab when painting: rectangle, position and selection.
    option.initFrom(bar);
    // No hot tracking, and the strip never holds the keyboard focus.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
    option.shape = QTabBar::RoundedNorth;
    option.text = text;
    return option;
}

} // namespace

TSciTabBar::TSciTabBar(QWidget *parent) : QWidget(parent)
{
    InstallTabBarAccessible();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Connected before the constructor returns, so on a direct connection the accessibility report
    // runs ahead of slots that users of the bar connect later.
    connect(this, &TSciTabBar::currentChanged, this, &TSciTabBar::ReportCurrent);
}

TSciTabBar::~TSciTabBar() = default;

QSize TSciTabBar::TabSize(const QString &text) const
{
    const QStyleOptionTab option = TabOption(this, text);
    const QFontMetrics metrics = fontMetrics();
    // TextShowMnemonic measures the text as it is drawn: a marking "&" takes no width and "&&"
    // takes that of one.
    const QSize contents(metrics.size(Qt::TextShowMnemonic, text).width() +
                             style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                         metrics.height() +
                             style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

// Works in two passes: tabs are first dealt out to rows from left to right, then each row gets its
// vertical place. Nothing is stored, so a width can be tried without moving the tabs on screen.
std::vector<QRect> TSciTabBar::Arrange(int width, int *rows) const
{
    std::vector<QRect> rects;
    std::vector<int> rowOf;
    rects.reserve(FTabs.size());
    rowOf.reserve(FTabs.size());
    int x = 0;
    int row = 0;
    for (const TTab &tab : FTabs) {
        // A tab wider than the bar has a row of its own, cut at the bar's edge.
        const int w = std::max(1, std::min(tab.Size.width(), width));
        // At width 100, tabs of 60, 50 and 120 take three rows: 60 + 50 is too wide, and the
        // third, cut to 100, does not fit beside the 50. The x > 0 test keeps the first tab in row
        // 0 even at width 0, where its minimum width of 1 is already too much.
        if (x > 0 && x + w > width) {
            x = 0;
            ++row;
        }
        rects.emplace_back(x, 0, w, tab.Size.height());
        rowOf.push_back(row);
        x += w;
    }
    const int rowCount = FTabs.empty() ? 0 : row + 1;
    // The row holding the current tab stands next to the page, the last one, so that the
    // current tab, drawn over its neighbours, covers no tab of another row; the other rows keep
    // their order above it.
    const int currentRow = FCurrent >= 0 && FCurrent < static_cast<int>(rowOf.size())
                               ? rowOf[static_cast<size_t>(FCurrent)]
                               : rowCount - 1;
    const int height = RowHeight();
    for (size_t i = 0; i < rects.size(); ++i) {
        const int r = rowOf[i];
        // With three rows and the current tab in row 0, row 0 goes to place 2, row 1 to 0 and row
        // 2 to 1. Rows above the current one keep their place.
        const int place = r == currentRow ? rowCount - 1 : r > currentRow ? r - 1 : r;
        rects[i].moveTop(place * height);
    }
    if (rows)
        *rows = rowCount;
    return rects;
}

int TSciTabBar::heightForWidth(int width) const
{
    int rows = 0;
    Arrange(width, &rows);
    return rows * RowHeight();
}

// Every tab has the font's height: one row's.
int TSciTabBar::RowHeight() const
{
    return FTabs.empty() ? TabSize(QString()).height() : FTabs.front().Size.height();
}

QSize TSciTabBar::sizeHint() const
{
    // The preferred width puts all tabs side by side, which makes the height that of one row, or 0
    // without tabs.
    int width = 0;
    for (const TTab &tab : FTabs)
        width += tab.Size.width();
    return {width, heightForWidth(width)};
}

QSize TSciTabBar::minimumSizeHint() const
{
    // A minimum width of 0 lets the window become narrower than the tabs, which then wrap or are
    // cut.
    return {0, FTabs.empty() ? 0 : FTabs.front().Size.height()};
}

// Has to follow every change to the tabs, their sizes or the current index: painting, tabAt and
// tabRect read the stored rectangles, not the tabs.
void TSciTabBar::Rearrange()
{
    int rows = 0;
    FRects = Arrange(width(), &rows);
    const int needed = rows * RowHeight();
    FRows = rows;
    updateGeometry();
    update();
    // Compared with the bar's real height, not the former row count. Once the owner has given the
    // bar the needed height, the Rearrange run by that resize finds them equal and emits nothing,
    // which ends the exchange.
    if (needed != height())
        emit RowsChanged();
}

void TSciTabBar::resizeEvent(QResizeEvent *)
{
    Rearrange();
}

void TSciTabBar::SetShortcut(TTab &tab)
{
    // The old key is given back first; otherwise it would stay grabbed under an id that no tab
    // remembers.
    if (tab.ShortcutId)
        releaseShortcut(tab.ShortcutId);
    const QKeySequence mnemonic = QKeySequence::mnemonic(tab.Text);
    // "&Notes" grabs Alt+N; text without a mnemonic gets id 0, which stands for no shortcut.
    tab.ShortcutId = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
}

int TSciTabBar::addTab(const QString &text)
{
    TTab tab;
    tab.Text = text;
    tab.Size = TabSize(text);
    SetShortcut(tab);
    FTabs.push_back(tab);
    Rearrange();
    const int index = count() - 1;
    // Only a bar without a current tab selects the new one; its rectangle is already in place when
    // currentChanged goes out.
    if (FCurrent < 0) {
        FCurrent = index;
        emit currentChanged(index);
    }
    return index;
}

void TSciTabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    if (FTabs[static_cast<size_t>(index)].ShortcutId)
        releaseShortcut(FTabs[static_cast<size_t>(index)].ShortcutId);
    FTabs.erase(FTabs.begin() + index);
    // The current tab keeps its document: the index moves with it, or to a neighbour when it
    // was the one removed.
    if (index < FCurrent) {
        --FCurrent;
        FReported = FCurrent;
    }
    Rearrange();
    if (index == FCurrent) {
        // Cleared first because setCurrentIndex ignores an index that is already current, and the
        // tab that moved up has the removed one's index. Removing the last of three gives min(2,
        // 1) = 1; removing the only tab gives -1, told by the signal directly.
        FCurrent = -1;
        const int next = std::min(index, count() - 1);
        if (next >= 0)
            setCurrentIndex(next);
        else
            emit currentChanged(-1);
    }
}

QString TSciTabBar::tabText(int index) const
{
    return index >= 0 && index < count() ? FTabs[static_cast<size_t>(index)].Text : QString();
}

void TSciTabBar::setTabText(int index, const QString &text)
{
    if (index < 0 || index >= count())
        return;
    TTab &tab = FTabs[static_cast<size_t>(index)];
    // An unchanged caption costs no new shortcut grab and no layout.
    if (tab.Text == text)
        return;
    tab.Text = text;
    tab.Size = TabSize(text);
    SetShortcut(tab);
    Rearrange();
}

QRect TSciTabBar::tabRect(int index) const
{
    return index >= 0 && index < static_cast<int>(FRects.size())
               ? FRects[static_cast<size_t>(index)]
               : QRect();
}

int TSciTabBar::tabAt(const QPoint &pos) const
{
    // Rectangles do not overlap, so the first hit is the only one; the space right of a row's last
    // tab gives -1.
    for (size_t i = 0; i < FRects.size(); ++i)
        if (FRects[i].contains(pos))
            return static_cast<int>(i);
    return -1;
}

void TSciTabBar::setCurrentIndex(int index)
{
    if (index == FCurrent || index < 0 || index >= count())
        return;
    // Set before Rearrange, which picks the bottom row by it; the signal comes last, so that slots
    // see the new index and rectangles together.
    FCurrent = index;
    // Its row may move next to the page.
    Rearrange();
    emit currentChanged(index);
}

void TSciTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Left unaccepted, the press goes on to the parent widget.
        event->ignore();
        return;
    }
    // A press beside the tabs passes -1, which setCurrentIndex ignores.
    setCurrentIndex(tabAt(event->position().toPoint()));
}

bool TSciTabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut: {
        const int id = static_cast<QShortcutEvent *>(event)->shortcutId();
        // The id names the tab, not its letter. The event's ambiguity flag is not read, so with a
        // mnemonic shared by two tabs the one whose id Qt sends is selected.
        for (size_t i = 0; i < FTabs.size(); ++i)
            if (FTabs[i].ShortcutId == id) {
                setCurrentIndex(static_cast<int>(i));
                return true;
            }
        break;
    }
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // The cached sizes were measured with the old font or style. The event still goes on to
        // QWidget afterwards.
        for (TTab &tab : FTabs)
            tab.Size = TabSize(tab.Text);
        Rearrange();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TSciTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Gives the row's top edge, not its number; that is enough to tell whether two tabs share a
    // row.
    const auto rowOf = [this](int index) { return FRects[static_cast<size_t>(index)].y(); };
    const auto paintTab = [&](int index) {
        QStyleOptionTab option = TabOption(this, FTabs[static_cast<size_t>(index)].Text);
        option.rect = FRects[static_cast<size_t>(index)];
        const int row = rowOf(index);
        // Tabs of a row have consecutive indexes, so a neighbour at another height marks the row's
        // end.
        const bool first = index == 0 || rowOf(index - 1) != row;
        const bool last = index == count() - 1 || rowOf(index + 1) != row;
        option.position = first && last ? QStyleOptionTab::OnlyOneTab
                          : first       ? QStyleOptionTab::Beginning
                          : last        ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        // Only a neighbour in the same row counts: when the current tab begins a row, the tab
        // before it ends another one and is drawn without a selected neighbour.
        if (!last && index + 1 == FCurrent)
            option.selectedPosition = QStyleOptionTab::NextIsSelected;
        else if (!first && index - 1 == FCurrent)
            option.selectedPosition = QStyleOptionTab::PreviousIsSelected;
        if (index == FCurrent)
            option.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
    };

    // The line the tabs stand on, under the last row, open under the current tab where that
    // stands on it.
    if (!FRects.empty()) {
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = QTabBar::RoundedNorth;
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
        // The line takes the lowest overlap pixels of the bar and its whole width, also where no
        // tab stands.
        base.rect = QRect(0, height() - overlap, width(), overlap);
        int lastRow = 0;
        for (const QRect &rect : FRects)
            lastRow = std::max(lastRow, rect.y());
        if (FCurrent >= 0 && rowOf(FCurrent) == lastRow)
            base.selectedTabRect = FRects[static_cast<size_t>(FCurrent)];
        for (const QRect &rect : FRects)
            if (rect.y() == lastRow)
                base.tabBarRect |= rect;
        style()->drawPrimitive(QStyle::PE_FrameTabBarBase, &base, &painter, this);
    }
    for (int i = 0; i < count(); ++i)
        if (i != FCurrent)
            paintTab(i);
    // The current tab last, over its neighbours.
    if (FCurrent >= 0)
        paintTab(FCurrent);
}

void TSciTabBar::ReportCurrent(int index)
{
    // Kept before it is overwritten, since the report names both the tab that lost the selection
    // and the one that gained it; -1 stands for none.
    const int previous = FReported;
    FReported = index;
    ReportCurrentTab(this, previous, index);
}
