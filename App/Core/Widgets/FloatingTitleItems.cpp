/*
 * Builds and steers the icon, caption and three buttons that a page shows while it floats. The
 * constructor makes them children of the page, so they live and die with it, and gives them their
 * pictures and tips. The page then calls layOut() when its size or docking state changes, since
 * nothing here watches for resizes. One flag, m_maximized, ties the Max button's picture and tip
 * to the window state that toggleMax() sets.
 */
#include "Widgets/FloatingTitleItems.h"

#include "Widgets/PushButton.h"
#include "Widgets/TitleBand.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace {

// The close cross is the same on every skin.
const char kClosePicture[] = ":/sysButton/close";

} // namespace

FloatingTitleItems::FloatingTitleItems(QWidget *page, const QString &iconPicture,
                                       int captionWidth)
    : QObject(page)
    , m_page(page)
    , m_captionWidth(captionWidth)
    , m_icon(new QLabel(page))
    , m_caption(new QLabel(page))
    , m_close(new PushButton(page))
    , m_max(new PushButton(page))
    , m_return(new PushButton(page))
{
    m_icon->setGeometry(5, 5, 30, 30);
    m_icon->setPixmap(QPixmap(iconPicture)
                          .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_caption->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    m_caption->setGeometry(50, 5, captionWidth, 35);
    m_close->setPicName(QLatin1String(kClosePicture));
    applySkin(TitleBand::isDefaultSkin());
    translate();
}

void FloatingTitleItems::setCaption(const QString &text)
{
    m_caption->setText(text);
    // The constructor's width is the floor: with 100 given, a text hinting 60 keeps 100, while one
    // hinting 120 gets 124, the 4 being slack.
    m_caption->resize(std::max(m_captionWidth, m_caption->sizeHint().width() + 4), 35);
}

void FloatingTitleItems::translate()
{
    m_close->setToolTip(tr("Close"));
    // Reads the flag, so a language change while maximised keeps the tip at "Restore".
    m_max->setToolTip(m_maximized ? tr("Restore") : tr("Max"));
    m_return->setToolTip(tr("Return"));
}

void FloatingTitleItems::layOut(bool floating)
{
    if (floating) {
        // Placed from the right edge inwards, and the order counts: Max reads the new x of Close,
        // and Return the new x of Max. On a page 800 wide with buttons 30 wide they land at 770,
        // 740 and 710.
        m_close->move(m_page->width() - m_close->width(), 0);
        m_max->move(m_close->x() - m_max->width(), 0);
        m_return->move(m_max->x() - m_return->width(), 0);
    }
    for (QWidget *widget : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_caption),
                            static_cast<QWidget *>(m_close), static_cast<QWidget *>(m_max),
                            static_cast<QWidget *>(m_return)}) {
        widget->setVisible(floating);
        // Siblings created later would otherwise cover the items.
        if (floating)
            widget->raise();
    }
}

void FloatingTitleItems::resetMax()
{
    // Changes only the flag, picture and tip; the page's window state stays as it is, so the
    // caller must restore that itself. clearMax() works the same way.
    m_maximized = false;
    m_max->setPicName(TitleBand::maxPicture(false, true));
    m_max->setToolTip(tr("Max"));
}

void FloatingTitleItems::clearMax()
{
    m_maximized = false;
    m_max->setPicName(TitleBand::maxPicture(false, TitleBand::isDefaultSkin()));
    m_max->setToolTip(tr("Max"));
}

void FloatingTitleItems::toggleMax()
{
    // Flipped first, because the picture, the tip and the choice of window state below all read
    // the new value.
    m_maximized = !m_maximized;
    m_max->setPicName(TitleBand::maxPicture(m_maximized, TitleBand::isDefaultSkin()));
    m_max->setToolTip(m_maximized ? tr("Restore") : tr("Max"));
    if (m_maximized)
        m_page->showFullScreen();
    else
        m_page->showNormal();
}

void FloatingTitleItems::applySkin(bool isDefault)
{
    m_return->setPicName(TitleBand::returnPicture(isDefault));
    m_max->setPicName(TitleBand::maxPicture(false, isDefault));
}
