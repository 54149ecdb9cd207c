#pragma once

#include <QWidget>

class QPushButton;

// The tab bar of the visitor window: "Access registration" and "Access record", the chosen
// one marked green along its top edge.
class VisitorCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit VisitorCtrlBar(QWidget *parent = nullptr);

    QPushButton *registerButton() const { return m_register; }
    QPushButton *recordButton() const { return m_record; }

    static QString selectedStyle();
    static QString unselectedStyle();

signals:
    void showRegisterInOutPageSignal();
    void showRecordInOutPageSignal();

public slots:
    void showRegisterInOutPage();
    void showRecordInOutPage();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_register;
    QPushButton *m_record;
};
