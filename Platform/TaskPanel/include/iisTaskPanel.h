#pragma once

#include <QWidget>

class QVBoxLayout;
class iisTaskPanelScheme;

// A column of task boxes (or any widgets) from the top; the scheme is given to every box
// added before or after it is set.
class iisTaskPanel : public QWidget
{
    Q_OBJECT

public:
    explicit iisTaskPanel(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    void addStretch(int stretch = 0);
    void setScheme(iisTaskPanelScheme *scheme);
    iisTaskPanelScheme *scheme() const { return m_scheme; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    iisTaskPanelScheme *m_scheme = nullptr;
};
