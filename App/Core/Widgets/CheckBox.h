#pragma once

#include <QMap>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;

// A row-selection check box for a table cell; it knows its row (its text read as a number)
// and reports user clicks with it.
class CheckBox : public QWidget
{
    Q_OBJECT

public:
    explicit CheckBox(const QString &text, QWidget *parent = nullptr);

    Qt::CheckState checkState() const;
    void setCheckState(Qt::CheckState state);
    void setText(const QString &text);
    int index() const { return m_index; }
    QVariant data(int role) const;
    void setData(int role, const QVariant &value);

signals:
    void stateChanged(int index, bool state);

public slots:
    void stateChangedSlot(bool checked);

private:
    QCheckBox *m_box;
    QHBoxLayout *m_layout;
    int m_index;
    QMap<int, QVariant> m_data;
};
