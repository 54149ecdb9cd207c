#pragma once

#include <QLabel>

// A caption tag: a light-blue band with a blue left rule and the caption drawn centred.
class Label : public QLabel
{
    Q_OBJECT

public:
    explicit Label(const QString &text, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption; // drawn by paintEvent; the QLabel itself carries no text
};
