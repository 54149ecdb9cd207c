/*
 * Builds one entry of fixed size, a time line above a picture, and lets both be replaced later.
 * Pictures from the constructor and from callers pass through setPixmap(), which stretches them to
 * 200 x 150.
 */
#include "RegisterIcon.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int kPictureWidth = 200;
constexpr int kPictureHeight = 150;

} // namespace

RegisterIcon::RegisterIcon(const QString &time, const QString &picturePath, QWidget *parent)
    : QWidget(parent)
    , m_time(new QLabel(this))
    , m_picture(new QLabel(this))
{
    // The parts add up to this size: 200 + 2 * 5 = 210 across and 20 + 5 + 150 + 2 * 5 = 185 down.
    // Change them together with the margins and the spacing.
    setFixedSize(kWidth, kHeight);
    m_time->setFixedSize(kPictureWidth, 20);
    m_time->setText(tr("Time:") + time);
    m_picture->setFixedSize(kPictureWidth, kPictureHeight);
    if (!picturePath.isEmpty())
        setPixmap(QPixmap(picturePath));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_time);
    layout->addWidget(m_picture);
}

void RegisterIcon::setPixmap(const QPixmap &picture)
{
    if (picture.isNull())
        return;
    m_picture->setPixmap(picture.scaled(kPictureWidth, kPictureHeight, Qt::IgnoreAspectRatio,
                                        Qt::FastTransformation));
}

void RegisterIcon::setTime(const QString &time)
{
    m_time->setText(tr("Time") + time);
}
