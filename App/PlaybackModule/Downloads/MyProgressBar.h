#pragma once

#include <QWidget>

class QProgressBar;

// The progress cell of a running download's row.
class MyProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit MyProgressBar(QWidget *parent = nullptr);

    static const QString &barStyle();
    QProgressBar *bar() const { return m_bar; }

private:
    QProgressBar *m_bar;
};
