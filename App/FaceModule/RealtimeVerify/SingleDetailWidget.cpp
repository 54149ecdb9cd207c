#include "SingleDetailWidget.h"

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
    m_name->setText(person.name);
    m_name->setToolTip(person.name);
    m_picture->setPixmap(QPixmap(person.picturePath));
    m_similarity->setText(QStringLiteral("%1%").arg(person.similarity));
}

void SingleDetailWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QMargins margins = m_layout->contentsMargins();
    m_picture->setFixedHeight(qMax(0, height() - m_nameCaption->height() - m_similarity->height()
                                          - 2 * m_layout->spacing() - margins.top()
                                          - margins.bottom()));
    m_picture->setFixedWidth(qMax(0, width() - margins.left() - margins.right()));
}
