#pragma once

#include "Widgets/ShadowPop.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class SlaveChannel;
class SlaveInfo;
class SlaveSetUser;

// The sub-station wizard: "Device config", "Related channel" and "User Manage". The opener
// sets the registry's edit mode (and in modify mode the sub-station) before building it; on
// "Done" the registry stores the sub-station and sends it its users and channels.
class SlaveSet : public ShadowPop
{
    Q_OBJECT

public:
    static constexpr int kSteps = 3;

    SlaveSet();

    int step() const { return m_step; }
    bool checkInfoStep();
    bool checkChannelStep();

    SlaveInfo *infoPage() const { return m_info; }
    SlaveChannel *channelPage() const { return m_channels; }
    SlaveSetUser *userPage() const { return m_users; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    // The step strip drawn for the current step.
    QString stepPicture() const;

signals:
    void signalDone();

public slots:
    void onNext();
    void onPrevious();
    void onCancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_step = 0;
    QStackedWidget *m_pages;
    SlaveInfo *m_info;
    SlaveChannel *m_channels;
    SlaveSetUser *m_users;
    QPushButton *m_cancel;
    QPushButton *m_previous;
    QPushButton *m_next;
};
