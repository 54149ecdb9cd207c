#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QRadioButton;

// A row of radio buttons in a table cell; a click reports its index with the row it serves.
class RadioGroup : public QWidget
{
    Q_OBJECT

public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    void setRowInfo(int id, int type);
    // Any index outside the buttons unchecks all.
    void setCheckedIndex(int index);
    void setExclusive(bool exclusive);
    // Auto-exclusive buttons cannot be unchecked, so exclusivity goes first.
    void clearChecked();
    // The checked button's index, -1 when none is.
    int checkedIndex() const;
    int rowId() const { return m_id; }
    int type() const { return m_type; }
    const QList<QRadioButton *> &buttons() const { return m_buttons; }

signals:
    void signalClick(int index, int id, int type);

private:
    QList<QRadioButton *> m_buttons;
    QHBoxLayout *m_layout;
    int m_id = 0;
    int m_type = 0;
};
