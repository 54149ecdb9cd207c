#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

struct EventDBInfo;

// The picture of an event card with the event's time, source and exact type drawn over it.
class LayoutLabel : public QLabel
{
    Q_OBJECT

public:
    static const char *const kPlaceholder;

    explicit LayoutLabel(QWidget *parent = nullptr);

    void setEventInfo(const EventDBInfo &event);
    // Fixes the label's size and shows the loaded picture stretched to it.
    void setFixedSizeAndRescale(const QSize &size);

    QString picturePath() const { return m_picturePath; }
    QString typeText() const { return m_typeText; }
    QString timeText() const { return m_timeText; }
    QString sourceText() const { return m_sourceText; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // The source as drawn: cut with an ellipsis at 20 average characters.
    QString shownSource() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showStretched();

    QString m_picturePath;
    QString m_typeText;
    QString m_timeText;
    QString m_sourceText;
    QString m_extraText;
    QPixmap m_picture;
    QSize m_fixedSize;
};
