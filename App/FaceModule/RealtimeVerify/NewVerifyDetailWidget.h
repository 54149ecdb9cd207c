#pragma once

#include "Records/VerifyAlarmInfo.h"

#include <QWidget>

class MoreDetailWidget;
class QLabel;
class QToolButton;

// The panel of one hit: the capture beside the library picture of the best match, the
// similarity on its colour band, time, channel, device, name and address; further matches
// slide in behind the "similar target" button.
class NewVerifyDetailWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSlideMs = 1000;

    explicit NewVerifyDetailWidget(QWidget *parent = nullptr);

    void setAlarmInfo(const VerifyAlarmInfo &info);
    VerifyAlarmInfo alarmInfo() const { return m_info; }
    // The band colour of a similarity in percent.
    static QString similarityColour(int similarity);

public slots:
    void onSlotClickedShowMoreDetail();
    void onSlotClickedShowStatistic();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySizes();
    void fitPicture(QLabel *picture);
    QLabel *label(const QString &text, const char *name);

    VerifyAlarmInfo m_info;
    QLabel *m_time;
    QLabel *m_capture;
    QLabel *m_target;
    QLabel *m_similarity;
    QLabel *m_channel;
    QLabel *m_device;
    QLabel *m_name;
    QLabel *m_address;
    QToolButton *m_moreButton;
    MoreDetailWidget *m_morePanel;
};
