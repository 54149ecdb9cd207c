#pragma once

#include "MessageDispatcher.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <mutex>

class DEVICENOTICE;

// Once a second hands the facade's pending alarm notices to the subscribers and plays the
// sound of each alarm type. Lives on the GUI thread.
class MessageCenter : public QObject
{
    Q_OBJECT

public:
    static MessageCenter *instance();
    // The object when it exists, without ever making one (for destructors at teardown).
    static MessageCenter *existing();
    static void destroyInstance();

    // Starts the one-second dispatch unless it already runs.
    void start();
    // Null is ignored; a pointer may be added more than once.
    void addDispatcher(MessageDispatcher *dispatcher);
    // Removes every entry of the pointer.
    void removeDispatcher(MessageDispatcher *dispatcher);
    // Alarms of this device are dropped from now on (its alarm data was deleted).
    void setExcludedDevice(int deviceId);

    void setPopupAll(bool on) { m_popupAll = on; }
    bool popupAll() const { return m_popupAll; }
    void setSound(bool on) { m_sound = on; }
    bool sound() const { return m_sound; }

    // Delivers one notice to the subscribers, then plays its sound while sound is on.
    void dispatch(DEVICENOTICE *notice);
    // The sound file of an alarm type; empty for a type without one.
    static QString soundFileOf(int alarmType);

    // One dispatch tick, as the timer fires it; tests call it instead of waiting.
    void dispatchTick() { onSlotDispatchAlarmMessage(); }
    // Where sounds go; the settings object's player unless a test set another.
    void setSoundPlayer(std::function<void(const QString &)> player);
    bool isTimerActive() const { return m_timer.isActive(); }

signals:
    void synchSoundStatus();
    void synchPopupStatus();

private slots:
    void onSlotDispatchAlarmMessage();

private:
    MessageCenter();
    ~MessageCenter() override;

    bool isRegistered(MessageDispatcher *dispatcher);

    std::mutex m_mutex;
    QList<MessageDispatcher *> m_subscribers;
    bool m_sound = false;
    QTimer m_timer;
    bool m_popupAll = true;
    int m_excludedDevice = 0;
    // Set while a batch is delivered, so a tick under a subscriber's modal box waits.
    bool m_delivering = false;
    std::function<void(const QString &)> m_soundPlayer;
};
