#pragma once

#include <QVariant>
#include <QWidget>

class QPushButton;

// The operate cell of a face-server row: "delete" and "modify", each a caption and a picture
// button, carrying the row's server.
class OperatorButtonGroup : public QWidget
{
    Q_OBJECT

public:
    OperatorButtonGroup(QWidget *parent, const QVariant &value);

    QVariant value() const { return m_value; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *modifyButton() const { return m_modify; }

signals:
    void signalDelete();
    void signalModify();

private slots:
    void onSlotDeleteFunc();
    void onSlotModifyFunc();

private:
    QPushButton *pictureButton(const QString &name);

    QVariant m_value;
    QPushButton *m_delete;
    QPushButton *m_modify;
};
