/*
 * Stacks a caption with a name, a picture and a percentage in one column and refits them when the
 * size changes. setPersonInfo keeps the whole name, and showName derives the visible text from it,
 * both for new data and when the event filter reports a resized name label. resizeEvent gives the
 * picture the space that the two text rows leave.
 */
#include "SingleDetailWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

const char kLabelStyle[] = "QLabel{ color:#333333; }";

} // namespace

SingleDetailWidget::SingleDetailWidget(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(QLatin1String(kLabelStyle));
    m_nameCaption = new QLabel(tr("Name:"), this);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setScaledContents(true);
    m_similarity = new QLabel(this);
    m_similarity->setObjectName(QStringLiteral("similarity"));
    m_similarity->setAlignment(Qt::AlignCenter);
    m_similarity->setStyleSheet(QStringLiteral("background-color:#f29c9f;"));
    for (QLabel *label : {m_nameCaption, m_name})
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The name label may shrink below the name's width; it then shows the name elided.
    m_name->setMinimumWidth(1);
    // The layout sets this label's width, so the label's own resize event is the moment to work
    // out the elided text again.
    m_name->installEventFilter(this);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(m_nameCaption);
    row->addWidget(m_name, 1);
    m_layout->addLayout(row);
    m_layout->addWidget(m_picture);
    m_layout->addWidget(m_similarity);
}

void SingleDetailWidget::setPersonInfo(const VerifyAlarmInfo::VerifyPersonInfo &person)
{
    // Stored before showName, which cuts its text from this copy and not from the label; a label
    // that grows can so regain letters it had lost.
    m_fullName = person.name;
    m_name->setToolTip(person.name);
    showName();
    m_picture->setPixmap(QPixmap(person.picturePath));
    m_similarity->setText(QStringLiteral("%1%").arg(person.similarity));
}

bool SingleDetailWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::Resize)
        showName();
    return QWidget::eventFilter(watched, event);
}

void SingleDetailWidget::showName()
{
    // A name wider than the person's column is elided; the tool tip has it whole.
    m_name->setText(m_name->fontMetrics().elidedText(m_fullName, Qt::ElideRight,
                                                     m_name->width()));
}

void SingleDetailWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QMargins margins = m_layout->contentsMargins();
    // Three rows have two gaps between them: a height of 130 with text rows of 16, a spacing of 2
    // and no margins leaves 130 - 32 - 4 = 94. On a very small widget the result would be
    // negative, hence the qMax.
    m_picture->setFixedHeight(qMax(0, height() - m_nameCaption->height() - m_similarity->height()
                                          - 2 * m_layout->spacing() - margins.top()
                                          - margins.bottom()));
    m_picture->setFixedWidth(qMax(0, width() - margins.left() - margins.right()));
}
