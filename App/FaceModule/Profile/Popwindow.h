#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The small frameless pop-up that asks for an organisation's name: "OK" hands the name on
// and closes, "Cancel" closes. Not modal; deleted when closed.
class Popwindow : public QWidget
{
    Q_OBJECT

public:
    explicit Popwindow(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void onOk();

signals:
    void signalName(QString name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
