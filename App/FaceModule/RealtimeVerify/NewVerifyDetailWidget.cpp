/*
 * Shows one face-match record in a set of labels that the constructor builds once and setAlarmInfo
 * refills. The button for further matches and the panel it opens belong to no layout, so
 * setAlarmInfo and applySizes place them by hand from the widget's current size. The two slide
 * slots take turns: one hides the button and brings the panel in from the right edge, the other
 * takes the panel out and shows the button again. The record kept in m_info also sets the panel's
 * width, so it has to be stored before the sizes are worked out.
 */
#include "NewVerifyDetailWidget.h"

#include "MoreDetailWidget.h"

#include "Managers/CDevManager.h"
#include "Widgets/KitResources.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char kLabelStyle[] = "QLabel{ color:#333333; }";
const char kDemoPerson[] = ":/common/demo-person";
constexpr int kChannelKindVideo = 1;

} // namespace

NewVerifyDetailWidget::NewVerifyDetailWidget(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QLatin1String(kLabelStyle));
    QLabel *timeCaption = label(tr("Time:"), "timeCaption");
    m_time = label(QString(), "time");
    m_capture = label(QString(), "capture");
    m_target = label(QString(), "target");
    // Both pictures stretch to fill their label, so the label's shape decides whether a face looks
    // distorted. The event filter sees each resize made by the layout and lets fitPicture correct
    // the width.
    for (QLabel *picture : {m_capture, m_target}) {
        picture->setScaledContents(true);
        picture->installEventFilter(this);
    }
    m_similarity = label(QString(), "similarity");
    m_similarity->setFixedSize(97, 17);
    m_similarity->setAlignment(Qt::AlignCenter);
    m_similarity->setStyleSheet(QStringLiteral("background-color:#f29c9f;"));
    QLabel *channelCaption = label(tr("Channel:"), "channelCaption");
    m_channel = label(QString(), "channel");
    QLabel *deviceCaption = label(tr("Device:"), "deviceCaption");
    m_device = label(QString(), "device");
    for (QLabel *text : {channelCaption, m_channel, deviceCaption, m_device})
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLabel *nameCaption = label(tr("Name:"), "nameCaption");
    m_name = label(QString(), "name");
    QLabel *addressCaption = label(tr("Address:"), "addressCaption");
    m_address = label(QString(), "address");
    addressCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_address->setWordWrap(true);

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(3);
    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(5);
    timeRow->addStretch();
    timeRow->addWidget(timeCaption);
    timeRow->addWidget(m_time);
    timeRow->addStretch();
    auto *pictures = new QHBoxLayout;
    pictures->setSpacing(5);
    pictures->addWidget(m_capture);
    pictures->addWidget(m_target);
    left->addLayout(timeRow);
    left->addLayout(pictures, 1);
    left->addWidget(m_similarity, 0, Qt::AlignHCenter);

    auto *where = new QGridLayout;
    where->setContentsMargins(0, 0, 0, 0);
    where->setSpacing(0);
    where->addWidget(channelCaption, 0, 0);
    where->addWidget(m_channel, 0, 1, 1, 2);
    where->addWidget(deviceCaption, 0, 3);
    where->addWidget(m_device, 0, 4, 1, 2);
    auto *who = new QGridLayout;
    who->setContentsMargins(15, 15, 15, 15);
    who->setSpacing(5);
    who->addWidget(nameCaption, 0, 0);
    who->addWidget(m_name, 0, 1, 1, 5);
    who->addWidget(addressCaption, 1, 0);
    who->addWidget(m_address, 1, 1, 2, 5);
    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addLayout(where, 0);
    right->addLayout(who, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->setSpacing(0);
    layout->addLayout(left, 0);
    layout->addLayout(right, 2);

    // Button and panel are children without a place in the layout: they lie over the rows and
    // start hidden.
    m_moreButton = new QToolButton(this);
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_moreButton->setIcon(lumora::pictureIcon(QStringLiteral(":/compare/more")));
    m_moreButton->setIconSize(QSize(26, 22));
    m_moreButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The right-to-left direction puts the icon to the right of the text.
    m_moreButton->setLayoutDirection(Qt::RightToLeft);
    m_moreButton->setAutoRaise(true);
    m_moreButton->hide();
    m_morePanel = new MoreDetailWidget(this);
    m_morePanel->setObjectName(QStringLiteral("morePanel"));
    m_morePanel->hide();
    connect(m_moreButton, &QToolButton::clicked, this,
            &NewVerifyDetailWidget::onSlotClickedShowMoreDetail);
    connect(m_morePanel, &MoreDetailWidget::signalReshowStatistic, this,
            &NewVerifyDetailWidget::onSlotClickedShowStatistic);
}

QLabel *NewVerifyDetailWidget::label(const QString &text, const char *name)
{
    // The widget owns the label as its parent; the object name lets a style sheet or findChild
    // single it out.
    auto *made = new QLabel(text, this);
    made->setObjectName(QLatin1String(name));
    return made;
}

QString NewVerifyDetailWidget::similarityColour(int similarity)
{
    // The limits are tested from the top down and the first one reached wins: 95 gives #f29c9f, 94
    // falls to #f6b37f, and 64 passes all four tests to the grey at the end. In another order a
    // low limit would catch the high values.
    if (similarity >= 95)
        return QStringLiteral("#f29c9f");
    if (similarity >= 85)
        return QStringLiteral("#f6b37f");
    if (similarity >= 75)
        return QStringLiteral("#fff799");
    if (similarity >= 65)
        return QStringLiteral("#cce198");
    return QStringLiteral("#cccccc");
}

void NewVerifyDetailWidget::setAlarmInfo(const VerifyAlarmInfo &info)
{
    // Stored first, because applySizes at the end reads the number of persons from m_info.
    m_info = info;
    m_time->setText(info.time.toString(tr("yyyy-MM-dd hh:mm:ss")));
    CDevManager *registry = CDevManager::instance();
    DeviceInfo device;
    // A device the registry does not find gives an empty text, so the label does not keep the name
    // from the previous record. The channel below is treated the same way.
    m_device->setText(registry->getDevice(info.deviceId, &device) ? device.name : QString());
    ChannelInfo channel;
    m_channel->setText(registry->getChannelName(info.deviceId, info.channel, kChannelKindVideo,
                                                &channel)
                           ? channel.name
                           : QString());
    QPixmap capture(info.picturePath);
    // A missing or unreadable file loads as a null pixmap; the bundled picture then takes its
    // place.
    if (capture.isNull())
        capture.load(QLatin1String(kDemoPerson));
    m_capture->setPixmap(capture);

    if (!info.persons.isEmpty()) {
        // Nothing is sorted here, so the order of the persons in the record decides who fills the
        // main panel.
        const VerifyAlarmInfo::VerifyPersonInfo &first = info.persons.first();
        const QPixmap target(first.picturePath);
        if (!target.isNull())
            m_target->setPixmap(target);
        m_similarity->setText(QStringLiteral("%1%").arg(first.similarity));
        m_similarity->setStyleSheet(
            QStringLiteral("background-color:%1;").arg(similarityColour(first.similarity)));
        m_name->setText(first.name);
        m_address->setText(first.address);
        // The first person is already on show, so three persons give a count of 2 and a single one
        // gives an empty text.
        const int further = info.persons.size() - 1;
        m_moreButton->setText(further > 0 ? tr("similar target(%1)").arg(further) : QString());
        // The minimum width is the measured text plus 42 pixels, which leaves room for the 26
        // pixel icon. adjustSize has to follow it, and the move below has to follow both, since
        // the button is placed by its own width.
        m_moreButton->setMinimumSize(
            m_moreButton->fontMetrics().horizontalAdvance(m_moreButton->text()) + 42, 24);
        m_moreButton->adjustSize();
        m_morePanel->setAlarmInfo(info);
    }
    m_moreButton->move(width() - m_moreButton->width(), height() - m_moreButton->height() - 2);
    m_moreButton->setVisible(info.persons.size() > 1);
    applySizes();
}

void NewVerifyDetailWidget::onSlotClickedShowMoreDetail()
{
    m_moreButton->hide();
    m_morePanel->raise();
    m_morePanel->show();
    // The panel starts just outside the right edge and moves left by its own width: in a widget
    // 500 wide, a panel 220 wide runs from x = 500 to x = 280. Both rectangles have the same size
    // and y, so only x changes.
    const QRect from(width(), m_morePanel->y(), m_morePanel->width(), m_morePanel->height());
    auto *slide = new QPropertyAnimation(m_morePanel, "geometry", this);
    slide->setObjectName(QStringLiteral("slideIn"));
    slide->setDuration(kSlideMs);
    slide->setStartValue(from);
    slide->setEndValue(from.translated(-m_morePanel->width(), 0));
    // OutBack runs a little past the end position and then settles back on it.
    slide->setEasingCurve(QEasingCurve::OutBack);
    // The animation deletes itself when it stops, so no pointer to it is kept and each click makes
    // a new one.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NewVerifyDetailWidget::onSlotClickedShowStatistic()
{
    const QRect to(width(), m_morePanel->y(), m_morePanel->width(), m_morePanel->height());
    auto *slide = new QPropertyAnimation(m_morePanel, "geometry", this);
    slide->setObjectName(QStringLiteral("slideOut"));
    slide->setDuration(kSlideMs);
    slide->setStartValue(to.translated(-m_morePanel->width(), 0));
    slide->setEndValue(to);
    slide->setEasingCurve(QEasingCurve::BezierSpline);
    // The panel is hidden only when the slide has ended, as hiding it sooner would cut the
    // movement off. The button comes back at the same moment, raised above its siblings.
    connect(slide, &QPropertyAnimation::finished, this, [this] {
        m_morePanel->hide();
        m_moreButton->raise();
        m_moreButton->show();
    });
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NewVerifyDetailWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySizes();
}

bool NewVerifyDetailWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The pictures keep the face's 79 x 91 shape whatever height the layout gives them.
    if (event->type() == QEvent::Resize && (watched == m_capture || watched == m_target))
        fitPicture(static_cast<QLabel *>(watched));
    return QWidget::eventFilter(watched, event);
}

void NewVerifyDetailWidget::fitPicture(QLabel *picture)
{
    // Integer arithmetic: a height of 91 gives 79, a height of 100 gives 7900 / 91 = 86. The
    // multiplication has to come first, since 79 / 91 alone is 0.
    const int width = picture->height() * 79 / 91;
    // A new fixed width causes another resize event, which returns here through the filter; the
    // comparison ends that round once the width fits.
    if (picture->width() != width)
        picture->setFixedWidth(width);
}

void NewVerifyDetailWidget::applySizes()
{
    fitPicture(m_capture);
    fitPicture(m_target);
    // The panel must already have a layout, as its margins are read without a check.
    const QMargins margins = m_morePanel->layout()->contentsMargins();
    // Each person adds 100 pixels: three persons give 220 plus the margins. With no persons the
    // sum is the margins less 80, and qMax stops it from going negative.
    m_morePanel->setFixedWidth(
        qMax(0, margins.left() + margins.right() + 100 * m_info.persons.size() - 80));
    // Sized before it is moved, because the position is counted back from the lower right corner:
    // in a widget 200 high the panel gets a height of 170 and y = 20.
    m_morePanel->setFixedHeight(int(0.85 * height()));
    m_morePanel->move(width() - m_morePanel->width() - 5,
                      height() - m_morePanel->height() - 10);
    m_moreButton->move(width() - m_moreButton->width(), height() - m_moreButton->height() - 2);
}
