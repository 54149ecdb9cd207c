#pragma once

#include <QVariant>
#include <QWidget>

class QCheckBox;

// The check box of a face-server row: it shows the row's number, knows its row and column and
// carries the row's server.
class VexCheckBox : public QWidget
{
    Q_OBJECT

public:
    VexCheckBox(const QString &text, QWidget *parent, int columnIndex);

    Qt::CheckState checkState() const;
    void setCheckState(Qt::CheckState state);
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value) { m_value = value; }
    QString text() const;
    int row() const { return m_row; }
    int columnIndex() const { return m_columnIndex; }
    QCheckBox *box() const { return m_box; }

signals:
    void stateChanged(int index, Qt::CheckState state);
    void rowSelected(int row);

public slots:
    void stateChangedSlot(bool checked);

private:
    QCheckBox *m_box;
    int m_row;
    int m_columnIndex;
    QVariant m_value;
};
