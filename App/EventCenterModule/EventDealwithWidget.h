#pragma once

#include "Records/EventDBInfo.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// The "Handle" page of the dispose dialog: the event's channel, device, time, type and
// picture, and what the operator records of its handling (person, contact, opinion and
// result). It keeps its own copy of the event, which "Update" and "OK" change and store.
class EventDealwithWidget : public QWidget
{
    Q_OBJECT

public:
    // The results of the four radio buttons, in their order.
    enum Result { NotReceipt = 0, AlarmReceipt = 100, Disposed = 1001, Ignored = 1002 };
    static constexpr int kElideWidth = 114;

    explicit EventDealwithWidget(QWidget *parent = nullptr);

    // Fills the form; null is ignored.
    void setEvent(const EventDBInfo *event);
    const EventDBInfo &event() const { return m_event; }
    int selectedResult() const;
    void selectResult(int result);

    QLabel *channelValue() const { return m_channelValue; }
    QLabel *deviceValue() const { return m_deviceValue; }
    QLabel *timeValue() const { return m_timeValue; }
    QLabel *typeValue() const { return m_typeValue; }
    QLabel *detailsValue() const { return m_detailsValue; }
    QLabel *pictureLabel() const { return m_picture; }
    QLineEdit *personEdit() const { return m_person; }
    QLineEdit *contactEdit() const { return m_contact; }
    QTextEdit *opinionEdit() const { return m_opinion; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void closeMe();

public slots:
    void onClickedUpdate();
    void onClickedDealwith();
    void onClickedCancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showElided(QLabel *label, const QString &text);

    EventDBInfo m_event;
    QLabel *m_channelValue;
    QLabel *m_deviceValue;
    QLabel *m_timeValue;
    QLabel *m_typeValue;
    QLabel *m_detailsValue;
    QLabel *m_picture;
    QLineEdit *m_person;
    QLineEdit *m_contact;
    QTextEdit *m_opinion;
    QButtonGroup *m_results;
    QPushButton *m_update;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
