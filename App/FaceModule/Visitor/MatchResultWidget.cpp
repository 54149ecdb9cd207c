/*
 * Shows the outcome of a face compare as a column: a caption, the enrolled picture beside the
 * person's data, and one large result line. Person data and the similarity text are handed on to
 * the PersonalInfoWidget, while the picture is kept here in m_pixmap at its full size. A new
 * picture and a resize both end in showScaled(), which fits that kept picture to a size taken from
 * the panel's width.
 */
#include "MatchResultWidget.h"

#include "PersonalInfoWidget.h"

#include "GlobalDataCenter.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumSide = 200;

} // namespace

MatchResultWidget::MatchResultWidget(QWidget *parent)
    : QWidget(parent)
    , m_picture(new QLabel(this))
    , m_person(new PersonalInfoWidget(this))
    , m_result(new QLabel(this))
{
    resize(800, 600);
    auto *caption = new QLabel(tr("Match result:"), this);
    caption->setFixedSize(100, 20);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->addWidget(caption, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_picture->setMinimumSize(kMinimumSide, kMinimumSide * 3 / 4);
    m_picture->setStyleSheet(
        QStringLiteral("border-style:solid;border-width:1px;border-color:#dce4eb;"));
    m_picture->setAlignment(Qt::AlignCenter);
    // The silhouette stands until the first person.
    m_pixmap = QPixmap(QStringLiteral(":/vistor/match"));
    // The width set above already counts here: the side is max(200, 800 / 4) = 200, so the
    // silhouette is drawn at 200 x 150.
    showScaled();
    auto *personRow = new QHBoxLayout;
    personRow->setContentsMargins(0, 0, 0, 0);
    personRow->setSpacing(0);
    personRow->addWidget(m_picture, 0, Qt::AlignCenter);
    personRow->addWidget(m_person);

    m_result->setAlignment(Qt::AlignCenter);
    m_result->setMinimumSize(500, 60);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(30);
    m_result->setFont(font);
    m_result->setStyleSheet(
        QStringLiteral("background-color:#edf1f7;color:green;border-style:hidden;"));
    auto *resultRow = new QHBoxLayout;
    // Starts at 0, so the result line is shown unless the setting says otherwise. With 1 the label
    // is hidden and stays out of the layout, though setResultText() still writes to it. The
    // setting is read once, so a change reaches only widgets built later.
    int passTip = 0;
    GlobalDataCenter::instance()->passTip(passTip);
    if (passTip == 0)
        resultRow->addWidget(m_result, 0, Qt::AlignCenter);
    else if (passTip == 1)
        m_result->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(30, 20, 30, 20);
    layout->addLayout(captionRow);
    layout->addLayout(personRow);
    layout->addLayout(resultRow);
}

void MatchResultWidget::showPerson(const PersonDBInfo &person)
{
    m_person->showPerson(person);
}

void MatchResultWidget::clearPerson()
{
    m_person->clearPerson();
}

void MatchResultWidget::setSimilarityText(const QString &text)
{
    m_person->setMemo(text);
}

void MatchResultWidget::setResultText(const QString &text)
{
    m_result->setText(text);
}

void MatchResultWidget::setPicture(const QString &path)
{
    m_pixmap = QPixmap(path);
    if (!m_pixmap.isNull())
        showScaled();
}

int MatchResultWidget::pictureSide() const
{
    // Up to a width of 800 the minimum holds. At 1000 the side is 250, and the height becomes 250
    // * 3 / 4 = 187 in whole numbers.
    return qMax(kMinimumSide, width() / 4);
}

void MatchResultWidget::showScaled()
{
    const int side = pictureSide();
    const QSize size(side, side * 3 / 4);
    m_picture->resize(size);
    if (m_pixmap.isNull()) {
        m_picture->clear();
        return;
    }
    // Scaling starts from the kept picture each time, so repeated resizes do not add up losses.
    // The aspect ratio is ignored: a picture that is not 4:3 is stretched.
    m_picture->setPixmap(m_pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void MatchResultWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showScaled();
}
