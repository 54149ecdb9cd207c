#pragma once

#include <QHeaderView>
#include <QMap>

// A table header whose sections may carry a tri-state check box (select all, some, none)
// drawn in front of the caption.
class NHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit NHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setSectionCheckable(int section, bool checkable);
    bool isSectionCheckable(int section) const { return m_checkable.value(section, false); }
    // Accepted for section 0 up to the number of sections that already hold a state.
    void setCheckState(Qt::CheckState state, int section);
    Qt::CheckState checkState(int section);
    // The picture of a box in that state; empty for a value that is no check state.
    static QString checkPicture(int state);

signals:
    void signalCheckBoxStateChange(Qt::CheckState state, int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QMap<int, bool> m_checkable;
    QMap<int, Qt::CheckState> m_states;
};
