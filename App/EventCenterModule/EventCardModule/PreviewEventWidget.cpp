/*
 * Builds the card, fills it from its own copy of an event record and turns clicks into signals. A
 * click sets the selection flag and emits clicked(), except for "Ignore", and a button then adds
 * its own signal; acting on the event is left to the receiver. Event data enters through
 * setEventInfo, which passes it on to the picture label. The size enters through setCardSize,
 * which gives the picture the room that the icon row and the buttons leave. Only paintEvent shows
 * the selection flag, so a change of it must be followed by update().
 */
#include "PreviewEventWidget.h"

#include "LayoutLabel.h"

#include "Managers/EventPlanManage.h"
#include "Records/EventDBInfo.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

PreviewEventWidget::PreviewEventWidget(QWidget *parent)
    : QWidget(parent), m_event(new EventDBInfo)
{
    setMinimumSize(240, 198);
    setStyleSheet(QStringLiteral(
        // Without a border of its own a transparent button is drawn as plain text, as the
        // flat "Update" is; the base style would shade it black.
        "QWidget{ color:#434343; }QPushButton{ background:transparent; border:none; }"
        "QPushButton:hover{ color:#0785ec; }QPushButton:pressed{ color:#0785ec; }"));

    m_iconLabel = new QLabel(this);
    m_iconPath = QStringLiteral(":/event/event-green-small");
    m_iconLabel->setPixmap(QPixmap(m_iconPath));
    m_nameLabel = new QLabel(this);
    m_nameLabel->setStyleSheet(QStringLiteral("QLabel{ color:#333333; font-size:16px; "
                                              "font-family:\"Microsoft YaHei\"; }"));
    m_flagLabel = new QLabel(this);
    m_flagLabel->setFixedSize(16, 18);
    m_flagLabel->setStyleSheet(QStringLiteral("QLabel{ background-image:url(:/common/gflag); }"));
    m_flagLabel->hide();
    m_picture = new LayoutLabel(this);
    m_picture->setMinimumSize(220, 110);

    m_updateButton = makeButton(tr("Update"));
    m_updateButton->setFlat(true);
    m_handleButton = makeButton(tr("Handle"));
    m_markButton = makeButton(tr("Mark"));
    m_ignoreButton = makeButton(tr("Ignore"));

    m_topLayout = new QHBoxLayout;
    m_topLayout->setSpacing(10);
    m_topLayout->setContentsMargins(0, 0, 0, 0);
    m_topLayout->addWidget(m_iconLabel);
    m_topLayout->addWidget(m_nameLabel);
    m_topLayout->addStretch();
    m_topLayout->addWidget(m_flagLabel);

    m_bottomLayout = new QHBoxLayout;
    m_bottomLayout->setSpacing(5);
    m_bottomLayout->setContentsMargins(2, 0, 2, 0);
    for (QPushButton *button : {m_updateButton, m_handleButton, m_markButton, m_ignoreButton})
        m_bottomLayout->addWidget(button, 0, Qt::AlignVCenter);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(5);
    m_mainLayout->setContentsMargins(5, 5, 5, 5);
    m_mainLayout->addLayout(m_topLayout);
    m_mainLayout->addStretch();
    m_mainLayout->addWidget(m_picture, 0, Qt::AlignHCenter);
    m_mainLayout->addStretch();
    m_mainLayout->addLayout(m_bottomLayout);
}

// Defined here because the header only forward-declares EventDBInfo, and unique_ptr needs the
// complete type to delete it.
PreviewEventWidget::~PreviewEventWidget() = default;

// The buttons share one slot that tells them apart by sender(), so a new button also needs a
// branch there.
QPushButton *PreviewEventWidget::makeButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &PreviewEventWidget::onClickedButtonFunction);
    return button;
}

void PreviewEventWidget::setEventInfo(const EventDBInfo &event)
{
    if (!m_event)
        return;
    // A caller may pass the card its own record to refresh the names, as removeDeviceWidgets does;
    // there is nothing to copy then.
    if (&event != m_event.get())
        *m_event = event;
    EventPlanManage *plans = EventPlanManage::instance();
    m_iconPath = EventPlanManage::alarmTypeIcon(m_event->alarmType, m_event->alarmLevel);
    m_iconLabel->setPixmap(QPixmap(m_iconPath));
    QString name = plans->alarmTypeName(m_event->alarmType);
    // Both conditions count: type 49 with a picture path gets the suffix, type 50 or a record
    // without a path does not.
    if (m_event->alarmType < 50 && m_event->picture[0])
        name += tr("(New Protocol)");
    m_nameLabel->setText(name);
    m_picture->setEventInfo(*m_event);
    m_flagLabel->setVisible(m_event->marked >= 1);
    update();
}

// Hands out a copy, so the caller can change fields without affecting the card.
void PreviewEventWidget::eventInfo(EventDBInfo &out) const
{
    out = *m_event;
}

void PreviewEventWidget::setCardSize(int width, int height)
{
    // Every relayout of the grid tells each card its size; the same size changes nothing.
    if (m_cardSize == QSize(width, height)) {
        m_picture->update();
        return;
    }
    m_cardSize = QSize(width, height);
    // The rows take their own heights before the picture gets the rest.
    if (layout())
        layout()->activate();
    // With an icon 24 px high and buttons 26 px high, a card of 331 by 281 gets a picture 311 wide
    // and 281 - 24 - 26 - 20 = 211 high. If no room is left, the picture keeps its previous size.
    const int pictureWidth = width - 20;
    const int pictureHeight = height - m_iconLabel->height() - m_updateButton->height() - 20;
    if (pictureWidth >= 1 && pictureHeight >= 1)
        m_picture->setFixedSizeAndRescale(QSize(pictureWidth, pictureHeight));
    m_picture->update();
}

void PreviewEventWidget::setUnselected()
{
    m_selected = false;
    update();
}

void PreviewEventWidget::onClickedButtonFunction()
{
    QObject *button = sender();
    if (!button)
        return;
    m_selected = true;
    update();
    // "Ignore" takes the card away, so it does not select it among the others.
    if (button != m_ignoreButton)
        emit clicked();
    // Sent after clicked(), so over queued connections the receiver's selection slots run before
    // the slot for the button.
    if (button == m_updateButton)
        emit sigImproveEventLevel();
    else if (button == m_handleButton)
        emit sigGotoDealwithList();
    else if (button == m_markButton)
        emit sigMarkEventFlag();
    else if (button == m_ignoreButton)
        emit sigIgnoreEventInfo();
}

// Clicks on the labels arrive here too, because QLabel passes mouse events on to its parent; the
// buttons keep theirs and go through onClickedButtonFunction.
void PreviewEventWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_selected = true;
    update();
    emit clicked();
}

void PreviewEventWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // One pixel smaller each way, because the outline is drawn just past the right and bottom of
    // the rectangle and would be cut off there.
    const QRect whole = rect().adjusted(0, 0, -1, -1);
    painter.drawRoundedRect(whole, 8, 8, Qt::RelativeSize);
    if (m_selected) {
        const QPen previous = painter.pen();
        painter.setPen(QPen(Qt::blue, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(whole.adjusted(1, 1, -1, -1), 8, 8, Qt::RelativeSize);
        painter.setPen(previous);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}
