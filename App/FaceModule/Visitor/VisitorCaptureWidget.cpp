/*
 * Shows the latest gate capture at a fixed 300 x 225, with a caption above and a line of time and
 * type below. A picture arrives as a file path or as JPEG bytes; both ways check that it loaded
 * and then meet in showPicture(). Input that fails changes nothing, so the previous capture stays.
 */
#include "VisitorCaptureWidget.h"

#include "VisitorGateRules.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kPictureWidth = 300;
constexpr int kPictureHeight = 225;

} // namespace

VisitorCaptureWidget::VisitorCaptureWidget(QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(tr("Capture:"), this))
    , m_picture(new QLabel(this))
    , m_info(new QLabel(this))
{
    resize(400, 400);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    m_caption->setFont(font);
    m_caption->setFixedSize(100, 20);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_picture->setFixedSize(kPictureWidth, kPictureHeight);
    m_picture->setStyleSheet(
        QStringLiteral("border-style:solid;border-width:1px;border-color:#dce4eb;"));
    // The placeholder goes straight to the label and not through showPicture(), so picture() stays
    // null until a capture has been shown.
    m_picture->setPixmap(QPixmap(QStringLiteral(":/vistor/match"))
                             .scaled(kPictureWidth, kPictureHeight, Qt::IgnoreAspectRatio,
                                     Qt::FastTransformation));
    m_info->setFont(font);
    m_info->setFixedSize(250, 20);
    m_info->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption, 0, Qt::AlignCenter);
    layout->addWidget(m_picture, 0, Qt::AlignCenter);
    layout->addWidget(m_info, 0, Qt::AlignCenter);
}

void VisitorCaptureWidget::setInfo(const QString &time, const QString &type)
{
    // The line is independent of the picture: it changes even when the picture that belongs to it
    // does not load.
    m_info->setText(tr("Time:") + time + tr(" Type:") + type);
}

void VisitorCaptureWidget::setPicturePath(const QString &path)
{
    if (path.isEmpty())
        return;
    const QPixmap picture(path);
    if (!picture.isNull())
        showPicture(picture);
}

void VisitorCaptureWidget::setPictureData(const char *bytes, int length)
{
    const QImage image = visitorgate::decodeJpeg(bytes, length);
    if (image.isNull())
        return;
    // QPixmap and repaint() belong to the GUI thread, so this method has to be called there.
    showPicture(QPixmap::fromImage(image));
    // Paints at once and does not wait for the event loop, so the capture appears even if the
    // caller carries on working.
    m_picture->repaint();
}

void VisitorCaptureWidget::showPicture(const QPixmap &picture)
{
    // picture() returns this scaled copy, not the capture at its full size.
    m_pixmap = picture.scaled(kPictureWidth, kPictureHeight, Qt::IgnoreAspectRatio,
                              Qt::FastTransformation);
    m_picture->setPixmap(m_pixmap);
}
