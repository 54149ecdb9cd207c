#include "CheckBox.h"

#include <QCheckBox>
#include <QHBoxLayout>

CheckBox::CheckBox(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_box(new QCheckBox(text, this))
    , m_layout(new QHBoxLayout(this))
    , m_index(text.toInt()) // 0 when the text is not a number
{
    m_box->setFixedSize(48, 16);
    // "border-image" at the pictures' own size gives the pixels of "image" from the cached
    // picture; "image" makes an icon for every box, and for a name without a suffix Qt first
    // reads the picture once more to tell its type. A table has a box in each of its rows.
    m_box->setStyleSheet(QStringLiteral(
        "QCheckBox{ background:transparent; }"
        "QCheckBox::indicator{ width:15px; height:15px; }"
        "QCheckBox::indicator:unchecked{ background:transparent;"
        "border-image:url(:/common/checkbox); }"
        "QCheckBox::indicator:indeterminate{ border-image:url(:/common/checkbox_indeterm); }"
        "QCheckBox::indicator:checked{ background:transparent;"
        "border-image:url(:/common/checkbox_checked); }"));
    setStyleSheet(QStringLiteral("QWidget{ background:transparent; }"));
    m_layout->setContentsMargins(5, 5, 5, 5);
    m_layout->addStretch(1);
    m_layout->addStretch(1);
    m_layout->addWidget(m_box);
    // clicked() comes from the user only, so setCheckState() reports nothing.
    connect(m_box, &QCheckBox::clicked, this, &CheckBox::stateChangedSlot);
}

void CheckBox::stateChangedSlot(bool checked)
{
    emit stateChanged(m_index, checked);
}

Qt::CheckState CheckBox::checkState() const
{
    return m_box->checkState();
}

void CheckBox::setCheckState(Qt::CheckState state)
{
    m_box->setCheckState(state);
}

void CheckBox::setText(const QString &text)
{
    m_box->setText(text);
}

QVariant CheckBox::data(int role) const
{
    return m_data.value(role);
}

void CheckBox::setData(int role, const QVariant &value)
{
    m_data.insert(role, value);
}
