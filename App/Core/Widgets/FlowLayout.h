#pragma once

#include <QLayout>
#include <QList>
#include <QMutex>
#include <QStyle>

// Lays its widgets out left to right and wraps them into rows, as cards stand in a page.
class FlowLayout : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent = nullptr, int margin = 0, int hSpacing = -1,
                        int vSpacing = -1);
    ~FlowLayout() override;

    // Keeps only items that carry a widget.
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;

    int horizontalSpacing() const;
    int verticalSpacing() const;
    // Of the last layout pass.
    int contentHeight() const { return m_contentHeight; }
    int rowCount() const { return m_rows; }

public slots:
    // Called by a card that became selected: every other card is cleared.
    void unselectedOtrosItems();

private:
    int doLayout(const QRect &rect, bool measureOnly);
    int smartSpacing(QStyle::PixelMetric metric) const;
    int itemSpacing(QLayoutItem *item, Qt::Orientation orientation) const;

    mutable QMutex m_mutex;
    QList<QLayoutItem *> m_items;
    int m_hSpacing;
    int m_vSpacing;
    int m_rows = 0;
    int m_itemCount = 0;
    int m_contentHeight = 0;
};
