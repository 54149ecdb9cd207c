/*
 * Shows one picture slot, with selection, deletion and a request for a new picture. The stored
 * path drives everything: paintEvent draws the file over the label, while the label's own pixmap
 * is used just for the placeholder. Mouse and delete actions both end in select, which tells the
 * owner through clicked; deselecting other slots is left to the owner.
 */
#include "ShortListLabel.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

const char kPlaceholder[] = ":/common/demo-person";
const int kDeleteSide = 12;
const int kDeleteMargin = 5;

} // namespace

ShortListLabel::ShortListLabel(QWidget *parent)
    : QLabel(parent)
    , m_deleteButton(new QPushButton(this))
{
    setAlignment(Qt::AlignCenter);
    m_deleteButton->setFixedSize(kDeleteSide, kDeleteSide);
    m_deleteButton->setFocusPolicy(Qt::NoFocus);
    m_deleteButton->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/sysButton/exit);}"
        "QPushButton:hover{border-image:url(:/sysButton/exit-hover);}"
        "QPushButton:pressed{border-image:url(:/sysButton/exit-pressed);}"));
    m_deleteButton->hide();
    connect(m_deleteButton, &QPushButton::clicked, this, &ShortListLabel::onSlotDeletePicture);
}

void ShortListLabel::setPicturePath(const QString &path)
{
    m_path = path;
    // The pixmap is cleared for a readable picture, so a non-null pixmap means that the
    // placeholder is showing; resizeEvent relies on this. The path is kept even when it does not
    // decode.
    if (!QImage(path).isNull())
        clear();
    else
        setPixmap(QPixmap(QLatin1String(kPlaceholder))
                      .scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    update();
}

void ShortListLabel::select()
{
    m_selected = true;
    update();
    emit clicked();
}

void ShortListLabel::deselect()
{
    m_selected = false;
    update();
}

void ShortListLabel::onSlotDeletePicture()
{
    setPicturePath(QString());
    select();
}

void ShortListLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_path.isEmpty()) {
        // The file is decoded afresh on each paint, so a changed or deleted file shows at the next
        // repaint.
        const QImage picture(m_path);
        if (!picture.isNull())
            painter.drawImage(QPoint(0, 0), picture.scaled(size(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
    }
    if (m_selected) {
        painter.setPen(QPen(Qt::green, 2));
        painter.setBrush(Qt::NoBrush);
        // The inset of 1 keeps the 2-pixel pen inside: in a slot 100 wide the left line covers 0
        // to 2 and the right one 98 to 100.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void ShortListLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Selected before the picture is requested, so the receiver of signalChangePicture finds this
    // slot already current.
    select();
    if (m_path.isEmpty())
        emit signalChangePicture();
}

void ShortListLabel::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    m_deleteButton->show();
    m_deleteButton->raise();
}

void ShortListLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    m_deleteButton->hide();
}

void ShortListLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    m_deleteButton->move(width() - kDeleteSide - kDeleteMargin, kDeleteMargin);
    // Rescaled from the resource rather than from the shown pixmap, which would lose sharpness
    // with every resize.
    if (!pixmap(Qt::ReturnByValue).isNull())
        setPixmap(QPixmap(QLatin1String(kPlaceholder))
                      .scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
