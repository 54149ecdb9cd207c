/*
 * Counts the stored records of one time slot on two checkable buttons and turns clicks and updates
 * into requests for the lists. updateCounts gives the marker its slot key, and a deletion notice
 * is later matched against that key. A request carries 1 when a whole list is wanted and 0 for a
 * single new record, together with the type and the state of the button. The marker fills no list
 * itself; it only emits the request.
 */
#include "VerifyAlarmLabelWidget.h"

#include "FaceMatchTypes.h"

#include "Managers/VerifyRealtimeDataCenter.h"
#include "Widgets/KitResources.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>

namespace {

const char kCurrentColour[] = "#1357a3";
const char kEarlierColour[] = "#5a9dd4";

QPushButton *countButton(QWidget *parent, const QString &tip)
{
    auto *button = new QPushButton(parent);
    button->setCheckable(true);
    button->setToolTip(tip);
    button->setIconSize(QSize(28, 28));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{color:white;border:none;outline:none;background:transparent;"
        "font-weight:bold;}"));
    return button;
}

QString countText(int count)
{
    // Zero gives an empty text, which leaves just the icon on the button.
    return count > 0 ? QString::number(count) : QString();
}

} // namespace

VerifyAlarmLabelWidget::VerifyAlarmLabelWidget(QWidget *timeline, bool current)
    : QWidget(timeline), m_current(current)
{
    setFixedSize(kWidth, kHeight);
    m_hitButton = countButton(this, tr("known"));
    m_captureButton = countButton(this, tr("unknown"));
    m_hitButton->setObjectName(QStringLiteral("hitButton"));
    m_captureButton->setObjectName(QStringLiteral("captureButton"));
    m_captureButton->setIcon(lumora::pictureIcon(QStringLiteral(":/common/unknown")));
    m_hitButton->setIcon(lumora::pictureIcon(QStringLiteral(":/compare/hit-normal")));
    auto *layout = new QHBoxLayout(this);
    // The tag's point stays clear of the buttons.
    layout->setContentsMargins(12, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_captureButton);
    layout->addWidget(m_hitButton);
    // setChecked emits toggled but not clicked. Requests hang on clicked and icons on toggled, so
    // setTypeChecked can change a button and its icon without asking for a list.
    for (QPushButton *button : {m_hitButton, m_captureButton}) {
        connect(button, &QPushButton::clicked, this,
                &VerifyAlarmLabelWidget::onSlotClickedButtonFunc);
    }
    connect(m_hitButton, &QPushButton::toggled, this, [this](bool checked) {
        m_hitButton->setIcon(lumora::pictureIcon(checked ? QStringLiteral(":/compare/hit-pressed")
                                                         : QStringLiteral(":/compare/hit-normal")));
    });
    connect(m_captureButton, &QPushButton::toggled, this, [this](bool checked) {
        m_captureButton->setIcon(
            lumora::pictureIcon(checked ? QStringLiteral(":/compare/capture-pressed")
                                        : QStringLiteral(":/compare/capture-normal")));
    });
    connect(VerifyRealtimeDataCenter::instance(),
            &VerifyRealtimeDataCenter::signalDeleteLabelRecord, this,
            &VerifyAlarmLabelWidget::onSlotUpdateDeleteRecordFunc);
}

void VerifyAlarmLabelWidget::updateCounts(const QDateTime &key, int alarmtype, bool all,
                                          bool live)
{
    m_slotKey = key;
    VerifyRealtimeDataCenter *store = VerifyRealtimeDataCenter::instance();
    const int hits = store->countRecords(key, facematch::kHitType);
    const int captures = store->countRecords(key, facematch::kCaptureType);
    m_hitButton->setText(countText(hits));
    m_captureButton->setText(countText(captures));
    // An earlier marker without records disappears, while the current one stays visible even at
    // zero.
    setVisible(hits > 0 || captures > 0 || m_current);
    if (!live)
        return;
    // A full update ignores alarmtype and sends one request for each checked button: two when both
    // are checked, none when neither is.
    if (all) {
        if (m_captureButton->isChecked())
            emit signalClickedTimeAlarm(1, facematch::kCaptureType, true);
        if (m_hitButton->isChecked())
            emit signalClickedTimeAlarm(1, facematch::kHitType, true);
        return;
    }
    // A type other than kHitType counts as a capture. The signal goes out for an unchecked button
    // too, and its last argument tells the receiver so.
    const bool checked = alarmtype == facematch::kHitType ? m_hitButton->isChecked()
                                                          : m_captureButton->isChecked();
    emit signalClickedTimeAlarm(0, alarmtype, checked);
}

bool VerifyAlarmLabelWidget::hasCheckedButton() const
{
    return m_hitButton->isChecked() || m_captureButton->isChecked();
}

void VerifyAlarmLabelWidget::setTypeChecked(int type, bool checked)
{
    // One type value may select both buttons, so these are two separate tests and not an
    // either-or.
    if (facematch::selectsHits(type))
        m_hitButton->setChecked(checked);
    if (facematch::selectsCaptures(type))
        m_captureButton->setChecked(checked);
}

void VerifyAlarmLabelWidget::onSlotClickedButtonFunc(bool checked)
{
    // sender() is set only while a signal is calling this slot; a plain call would count as a
    // click on the capture button.
    if (sender() == m_hitButton)
        emit signalClickedTimeAlarm(1, facematch::kHitType, checked);
    else
        emit signalClickedTimeAlarm(1, facematch::kCaptureType, checked);
}

void VerifyAlarmLabelWidget::onSlotUpdateDeleteRecordFunc(QDateTime time)
{
    // Each marker hears of every deleted slot and picks out its own by the key.
    if (time != m_slotKey)
        return;
    // The buttons keep their checked state; the next updateCounts writes the texts and decides the
    // visibility again.
    m_hitButton->setText(QString());
    m_captureButton->setText(QString());
    hide();
}

void VerifyAlarmLabelWidget::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // At the fixed size of 120 x 30 the corners are (0,15), (12,0), (120,0), (120,30) and (12,30),
    // so the point lies on the left, halfway down.
    const QPolygon tag({QPoint(0, h / 2), QPoint(12, 0), QPoint(w, 0), QPoint(w, h),
                        QPoint(12, h), QPoint(0, h / 2)});
    const QColor colour{QLatin1String(m_current ? kCurrentColour : kEarlierColour)};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(tag);
}
