/*
 * Shows one alarm event in a form and writes the operator's handling of it back to the event
 * database. setEvent copies the event into m_event and fills the fields; from then on the form
 * works on that copy. OK builds a changed record from the typed values and Update one with a
 * raised level, and m_event takes over either of them once the database has accepted it. A
 * successful OK and Cancel both emit closeMe, which leaves the closing to the receiver.
 */
#include "EventDealwithWidget.h"

#include "CCommon.h"
#include "Database/SqlEventDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/NMessageBox.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kTopLevel = 4;
const char kBorder[] = "border:1px solid #bbbbbb;";

// The shared minimum width lines up the values that follow short captions.
QLabel *caption(const QString &text, QWidget *parent, bool centred = false)
{
    auto *label = new QLabel(text, parent);
    label->setMinimumWidth(60);
    if (centred)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

// The stretch at the end keeps the value next to its caption instead of spreading the two over the
// cell. The returned row has no parent yet; the layout it is added to takes ownership.
QHBoxLayout *pair(QLabel *name, QWidget *value)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(name);
    row->addWidget(value);
    row->addStretch();
    return row;
}

QPushButton *formButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(74, 26);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

EventDealwithWidget::EventDealwithWidget(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QStringLiteral(
        "QWidget{ font-size:12px; }"
        "QPushButton{ border:1px solid #32b332; color:#555555; background:#ffffff; }"
        "QPushButton:hover{ color:#000000; }"
        "QPushButton:pressed{ border:1px solid #bbbbbb; }"
        "QRadioButton::indicator{ width:14px; height:14px; }"
        "QRadioButton::indicator:checked{ image:url(:/common/radio_checked); }"
        "QRadioButton::indicator:unchecked{ image:url(:/common/radio_normal); }"));
    m_channelValue = new QLabel(this);
    m_deviceValue = new QLabel(this);
    m_timeValue = new QLabel(this);
    m_typeValue = new QLabel(this);
    m_detailsValue = new QLabel(this);
    m_detailsValue->setWordWrap(true);
    m_detailsValue->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detailsValue->setMinimumHeight(160);
    m_detailsValue->setStyleSheet(QStringLiteral("QLabel{ %1 }").arg(QLatin1String(kBorder)));
    m_picture = new QLabel(this);
    m_picture->setMinimumSize(280, 180);
    m_picture->setStyleSheet(QStringLiteral("QLabel{ background-color:#000; }"));
    // The label never receives a pixmap; eventFilter draws the picture during the label's paint
    // event.
    m_picture->installEventFilter(this);
    m_person = new QLineEdit(this);
    m_contact = new QLineEdit(this);
    for (QLineEdit *edit : {m_person, m_contact}) {
        edit->setFixedSize(113, 24);
        edit->setStyleSheet(QStringLiteral("QLineEdit{ %1 }").arg(QLatin1String(kBorder)));
    }
    m_opinion = new QTextEdit(this);
    m_opinion->setFixedHeight(160);
    m_opinion->setStyleSheet(QStringLiteral("QTextEdit{ %1 }").arg(QLatin1String(kBorder)));

    m_results = new QButtonGroup(this);
    auto *radios = new QVBoxLayout;
    radios->setSpacing(6);
    const QList<QPair<QString, int>> results = {{tr("Not Receipt"), NotReceipt},
                                                {tr("Alarm Receipt"), AlarmReceipt},
                                                {tr("Disposed"), Disposed},
                                                {tr("Ignored"), Ignored}};
    for (const auto &result : results) {
        auto *radio = new QRadioButton(result.first, this);
        // The result value serves as the button id, so checkedId can be stored as dealResult
        // without a lookup table.
        m_results->addButton(radio, result.second);
        radios->addWidget(radio);
    }
    m_results->button(NotReceipt)->setChecked(true);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    grid->addLayout(pair(caption(tr("Channel:"), this), m_channelValue), 0, 0);
    grid->addLayout(pair(caption(tr("Device:"), this), m_deviceValue), 0, 1);
    grid->addLayout(pair(caption(tr("Time:"), this), m_timeValue), 1, 0);
    grid->addLayout(pair(caption(tr("Type:"), this), m_typeValue), 1, 1);
    grid->addWidget(m_picture, 2, 0);
    auto *details = new QVBoxLayout;
    details->addWidget(caption(tr("Details:"), this));
    details->addWidget(m_detailsValue);
    details->addStretch();
    grid->addLayout(details, 2, 1);
    auto *entries = new QVBoxLayout;
    entries->addLayout(pair(caption(tr("Person:"), this, true), m_person));
    entries->addLayout(pair(caption(tr("Contact:"), this), m_contact));
    auto *status = new QHBoxLayout;
    status->addWidget(caption(tr("Dispose Status:"), this, true), 0, Qt::AlignTop);
    status->addLayout(radios);
    status->addStretch();
    entries->addLayout(status);
    entries->addStretch();
    grid->addLayout(entries, 3, 0);
    auto *opinion = new QVBoxLayout;
    opinion->addWidget(caption(tr("Opinion:"), this));
    opinion->addWidget(m_opinion);
    opinion->addStretch();
    grid->addLayout(opinion, 3, 1);

    m_update = formButton(tr("Update"), this);
    m_ok = formButton(tr("OK"), this);
    m_cancel = formButton(tr("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_update);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_update, &QPushButton::clicked, this, &EventDealwithWidget::onClickedUpdate);
    connect(m_ok, &QPushButton::clicked, this, &EventDealwithWidget::onClickedDealwith);
    connect(m_cancel, &QPushButton::clicked, this, &EventDealwithWidget::onClickedCancel);
}

// Shortens the text for display and keeps the full text in the tooltip. The width is measured with
// the channel label's font for the device label too.
void EventDealwithWidget::showElided(QLabel *label, const QString &text)
{
    label->setText(elideText(m_channelValue->font(), text, kElideWidth));
    label->setToolTip(text);
}

// Null leaves the form and the current event as they were.
void EventDealwithWidget::setEvent(const EventDBInfo *event)
{
    if (!event)
        return;
    // Copied by value, so the caller's event need not outlive this call.
    m_event = *event;
    DeviceInfo device;
    QString name;
    if (CDevManager::instance()->getDevice(m_event.devId, &device))
        name = device.name;
    // An unknown device and one without a name are both shown by number: device 17 appears as
    // "17".
    if (name.isEmpty())
        name = QString::number(m_event.devId);
    showElided(m_deviceValue, name);
    EventPlanManage *plans = EventPlanManage::instance();
    showElided(m_channelValue,
               plans->alarmSourceName(m_event.devId, m_event.chanId, m_event.alarmSubType));
    m_timeValue->setText(QString::fromUtf8(m_event.alarmTime));
    m_typeValue->setText(plans->alarmTypeName(m_event.alarmType));
    // Type and details use the same name lookup, the first with the main type and the second with
    // the subtype.
    m_detailsValue->setText(plans->alarmTypeName(m_event.alarmSubType));
    m_person->setText(QString::fromUtf8(m_event.dealMan));
    m_contact->setText(QString::fromUtf8(m_event.linkInfo));
    m_opinion->setPlainText(QString::fromUtf8(m_event.dealView));
    selectResult(m_event.dealResult);
    // Schedules a repaint, during which eventFilter reads the new event's picture path.
    update();
}

// checkedId gives -1 when no button is checked; that and any other unlisted id count as
// NotReceipt.
int EventDealwithWidget::selectedResult() const
{
    const int id = m_results->checkedId();
    return id == AlarmReceipt || id == Disposed || id == Ignored ? id : NotReceipt;
}

// QButtonGroup returns null for an id it does not hold, so a stored result outside the four
// choices is mapped to NotReceipt before the button is used.
void EventDealwithWidget::selectResult(int result)
{
    const bool known = result == AlarmReceipt || result == Disposed || result == Ignored;
    m_results->button(known ? result : NotReceipt)->setChecked(true);
}

// Validates the entries, writes them into a copy of the event and closes the form after the
// database has accepted the change.
void EventDealwithWidget::onClickedDealwith()
{
    const QString person = m_person->text();
    const int result = selectedResult();
    // A name is demanded for AlarmReceipt and Disposed; Ignored and NotReceipt may be saved
    // without one. The check comes before anything is stored, and the focus moves to the field
    // that has to be filled.
    if (person.isEmpty() && (result == AlarmReceipt || result == Disposed)) {
        m_person->setFocus();
        NMessageBox::showMessage(tr("person must be offered!"));
        return;
    }
    // Starting from m_event keeps the fields the form does not edit, including a level already
    // raised by Update.
    EventDBInfo handled = m_event;
    handled.dealState = AlarmReceipt;
    handled.dealResult = result;
    // The comparison is strict: a result of 1000 keeps the mark, 1001 clears it.
    if (result > 1000)
        handled.marked = 0;
    store::setFieldText(handled.dealMan, person);
    store::setFieldText(handled.linkInfo, m_contact->text());
    store::setFieldText(handled.dealView, m_opinion->toPlainText());
    // A store that refused the change keeps the dialog open with what was typed.
    if (!SqlEventDatabase::instance()->modifyEvent(handled, false)) {
        NMessageBox::showMessage(tr("The event could not be saved!"));
        return;
    }
    m_event = handled;
    emit closeMe();
}

// Raises the stored level by one and leaves the form open. The record is built from m_event, so
// text typed but not yet confirmed with OK is not written here.
void EventDealwithWidget::onClickedUpdate()
{
    // Levels 0 to 3 can be raised. An event at 3 goes to 4, and the next click returns here
    // without touching the database; a negative level is refused as well.
    if (m_event.alarmLevel < 0 || m_event.alarmLevel >= kTopLevel)
        return;
    EventDBInfo raised = m_event;
    raised.alarmLevel += 1;
    // After a failed write m_event keeps its old level, so another click tries the same step again
    // instead of skipping one.
    if (SqlEventDatabase::instance()->modifyEvent(raised, true))
        m_event = raised;
}

void EventDealwithWidget::onClickedCancel()
{
    emit closeMe();
}

// Draws the event's picture in place of the label's own painting. Qt permits painting on a widget
// during its paint event, and this filter runs within that event.
bool EventDealwithWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_picture && event->type() == QEvent::Paint) {
        const QString path = QString::fromUtf8(m_event.picture);
        // An empty path, a missing file or an image that cannot be loaded falls through to the
        // label's normal painting.
        if (!path.isEmpty() && QFile::exists(path)) {
            const QPixmap picture(path);
            if (!picture.isNull()) {
                QPainter painter(m_picture);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                // The picture is stretched to the label's rectangle without keeping its
                // proportions: a 400 by 400 image on a 280 by 180 label is drawn 280 by 180.
                painter.drawPixmap(m_picture->rect(), picture);
                // Returning true ends the paint event here; otherwise the label would go on to
                // paint itself over the picture.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
