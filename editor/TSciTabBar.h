// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

// The document tab strip: as many rows of tabs as the tabs need at the bar's width, so that
// every document's tab is in sight. The rows keep the tabs in document order, and stand in that
// order top to bottom, except the row holding the current tab: it stands last, next to the
// page, so that the current tab covers no other. Its interface is Qt's tab bar's, whose place it
// takes (Qt's has one row only).
//
// Its accessible interface, which marks the current tab "selected" as Qt's does not, is in
// TabBarAccessible.h.
class TSciTabBar : public QWidget {
    Q_OBJECT
public:
    explicit TSciTabBar(QWidget *parent = nullptr);
    ~TSciTabBar() override;

    int count() const { return static_cast<int>(FTabs.size()); }
    int currentIndex() const { return FCurrent; }
    // Makes index current and tells currentChanged; nothing for the current index or one
    // outside the tabs.
    void setCurrentIndex(int index);
    // Appends a tab; the first one becomes current. Returns its index.
    int addTab(const QString &text);
    void removeTab(int index);
    QString tabText(int index) const;
    // A "&" marks the next character as the tab's keyboard mnemonic (Alt with it selects the
    // tab); "&&" shows one "&".
    void setTabText(int index, const QString &text);
    QRect tabRect(int index) const;
    int tabAt(const QPoint &pos) const;
    int RowCount() const { return FRows; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);
    // The height the tabs need at the bar's width changed (a tab came, went or was renamed, or
    // the font changed): whoever places the bar makes room.
    void RowsChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct TTab {
        QString Text;
        int ShortcutId = 0;
        QSize Size;
    };

    QSize TabSize(const QString &text) const;
    int RowHeight() const;
    // The tabs' places at width, row by row; rows (if given) gets the number of rows.
    std::vector<QRect> Arrange(int width, int *rows = nullptr) const;
    void Rearrange();
    void SetShortcut(TTab &tab);
    void ReportCurrent(int index);

    std::vector<TTab> FTabs;
    std::vector<QRect> FRects; // at the bar's width
    int FRows = 0;
    int FCurrent = -1;
    int FReported = -1; // the tab last reported as selected
};
