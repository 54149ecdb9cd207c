#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The join bar of the wall editor's joining step: join the selected cells into one virtual
// screen, or split joined screens again.
class TvWallCombineCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallCombineCtrlBar(QWidget *parent = nullptr);

    QPushButton *jointButton() const { return m_jointButton; }
    QPushButton *unjointButton() const { return m_unjointButton; }

signals:
    void signalJoint();
    void signalUnjoint();

private:
    QPushButton *newButton(const QString &picture, const QString &toolTip);

    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_jointButton = nullptr;
    QPushButton *m_unjointButton = nullptr;
};
