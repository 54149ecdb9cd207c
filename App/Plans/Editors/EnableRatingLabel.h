#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// One entry of the event-level legend: a dot of the level's colour above its caption.
class EnableRatingLabel : public QWidget
{
    Q_OBJECT

public:
    EnableRatingLabel(const QString &colour, const QString &caption, QWidget *parent = nullptr);

    QLabel *dotLabel() const { return m_dot; }
    QLabel *captionLabel() const { return m_caption; }

private:
    QString m_colour;
    QString m_captionText;
    QLabel *m_dot;
    QLabel *m_caption;
};
