/*
 * Turns an event record into a picture with three texts over it. Setting an event loads the
 * unscaled picture into m_picture; setting an event or a new size then stretches it into the
 * pixmap that QLabel draws. Painting lets QLabel draw first and adds the texts on top, so they are
 * never covered by the picture.
 */
#include "LayoutLabel.h"

#include "Managers/EventPlanManage.h"
#include "Records/EventDBInfo.h"

#include <QDebug>
#include <QFile>
#include <QPainter>

const char *const LayoutLabel::kPlaceholder = ":/event/alarm-test";

LayoutLabel::LayoutLabel(QWidget *parent) : QLabel(parent) {}

void LayoutLabel::setEventInfo(const EventDBInfo &event)
{
    EventPlanManage *plans = EventPlanManage::instance();
    m_timeText = QString::fromUtf8(event.alarmTime);
    m_sourceText = plans->alarmSourceName(event.devId, event.chanId, event.alarmSubType);
    setToolTip(m_sourceText);
    m_typeText = plans->alarmTypeName(event.alarmSubType);

    const QString path = event.picture[0] ? QString::fromUtf8(event.picture)
                                          : QString::fromLatin1(kPlaceholder);
    m_picturePath = path;
    // Picture bytes in the record win over the file. The placeholder stands in only for an empty
    // path; a path that fails to load leaves the label without a pixmap, and paintEvent tries it
    // again.
    QPixmap picture;
    if (event.pictureSize > 0 && event.pictureData)
        picture.loadFromData(reinterpret_cast<const uchar *>(event.pictureData),
                             uint(event.pictureSize), "JPEG");
    if (picture.isNull())
        picture.load(path);
    // A card given another event never keeps the previous event's picture.
    m_picture = picture;
    if (m_picture.isNull())
        clear();
    else
        showStretched();
    update();
}

QString LayoutLabel::shownSource() const
{
    const QFontMetrics metrics = fontMetrics();
    return metrics.elidedText(m_sourceText, Qt::ElideRight, 20 * metrics.averageCharWidth());
}

void LayoutLabel::setFixedSizeAndRescale(const QSize &size)
{
    // Every relayout of the grid comes here; only a new size needs the picture stretched again.
    if (size == m_fixedSize && minimumSize() == size && maximumSize() == size)
        return;
    m_fixedSize = size;
    // Must come before showStretched, which scales to size().
    setFixedSize(size);
    if (!m_picture.isNull())
        showStretched();
    update();
}

void LayoutLabel::showStretched()
{
    // Scaled from the stored original, so repeated resizing does not degrade the picture.
    setPixmap(m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void LayoutLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    // The file may appear later than the event, so each paint without a pixmap looks for it.
    // Setting the pixmap schedules another paint, and that one shows the picture.
    if (!pixmap() || pixmap()->isNull()) {
        if (QFile::exists(m_picturePath)) {
            QPixmap picture(m_picturePath);
            if (!picture.isNull()) {
                m_picture = picture;
                showStretched();
                qDebug() << "LayoutLabel picture loaded at" << size();
            }
        } else {
            painter.fillRect(rect(), Qt::black);
        }
    }
    const QPen previous = painter.pen();
    const QFontMetrics metrics = fontMetrics();
    const int fh = metrics.height();
    const int ac = metrics.averageCharWidth();
    const QRect box = rect();
    // Baseline of the time text: with a box 110 px high and a font height of 16 it is 109 - 8 =
    // 101. The source rectangle then starts at 101 - 12 = 89, which puts both texts about level.
    const int y = box.bottom() - fh / 2;

    painter.setPen(QColor(QStringLiteral("#ffffff")));
    painter.drawText(box.left() + 4, y, m_timeText + QStringLiteral("  "));

    painter.setPen(QColor(QStringLiteral("#ff88ff")));
    const int sourceWidth = 20 * ac;
    painter.drawText(QRect(box.right() - sourceWidth - 4, y - (3 * fh) / 4, sourceWidth, fh),
                     Qt::AlignRight | Qt::AlignVCenter,
                     shownSource());

    QFont typeFont = font();
    typeFont.setPixelSize(20);
    painter.setFont(typeFont);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, m_typeText);
    painter.setPen(previous);
}
