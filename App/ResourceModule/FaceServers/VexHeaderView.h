#pragma once

#include <QHeaderView>
#include <QMap>

// The horizontal header of the face-server table: chosen sections draw a tri-state check box
// in front of their centred caption. A click toggles the box and tells the table, which checks
// or clears its rows; the table sets the box back to the state of its rows.
class VexHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit VexHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setSectionCheckable(int section, bool checkable);
    bool isSectionCheckable(int section) const { return m_checkable.value(section, false); }
    // A Qt::CheckState; 0 for a section without a recorded state.
    int checkState(int section) const { return m_states.value(section, Qt::Unchecked); }
    // Accepted for sections up to the number that already hold a state; announces every state
    // but the partial one, which only the table sets.
    void setCheckState(int state, int section);

signals:
    void signalCheckBoxStateChange(Qt::CheckState state, int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QMap<int, bool> m_checkable;
    QMap<int, int> m_states;
};
