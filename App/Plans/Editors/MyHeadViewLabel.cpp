/*
 * Builds a two-tier header cell from child labels: a title above, and below it either one number
 * or three captions. The kind chosen at construction fixes the lower tier and also decides what
 * setNumber() changes, the lower number of a count cell or the title of a task cell.
 */
#include "MyHeadViewLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Both styles omit the left border, and the lower one also the top border, so that adjoining
// labels do not draw a double line.
const char kTitleStyle[] =
    "QLabel{background:#edf1f7;color:#343434;border:1px solid lightgray;border-left:none;}";
const char kLowerStyle[] = "QLabel{background:#edf1f7;color:#343434;border:1px solid lightgray;"
                           "border-left:none;border-top:none;}";

QLabel *centredLabel(const QString &text, const char *style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

} // namespace

MyHeadViewLabel::MyHeadViewLabel(QWidget *parent, int kind) : QLabel(parent), m_kind(kind)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A task cell also starts with this title and needs a setNumber() call to get its own.
    m_title = centredLabel(tr("count"), kTitleStyle, this);
    layout->addWidget(m_title);
    if (kind == Count) {
        m_value = centredLabel(QStringLiteral("0"), kLowerStyle, this);
        layout->addWidget(m_value);
        return;
    }
    auto *captions = new QHBoxLayout;
    captions->setContentsMargins(0, 0, 0, 0);
    captions->setSpacing(0);
    // The three captions correspond to the three sections that HHeaderView lets a task label span.
    for (const QString &caption : {tr("view"), tr("start time"), tr("stop time")})
        captions->addWidget(centredLabel(caption, kLowerStyle, this));
    layout->addLayout(captions);
}

void MyHeadViewLabel::setNumber(int n)
{
    if (m_kind == Count && m_value)
        m_value->setText(QString::number(n));
    else if (m_kind == Task)
        m_title->setText(tr("task %1").arg(n));
}

QString MyHeadViewLabel::titleText() const
{
    return m_title->text();
}

QString MyHeadViewLabel::valueText() const
{
    return m_value ? m_value->text() : QString();
}
