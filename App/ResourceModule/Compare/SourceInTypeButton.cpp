/*
 * Presents two exclusive radio buttons as one integer setting. setMethod() shows a value that
 * comes from the program, method() reads the value back from the buttons, and the click slot
 * reports the user's choice through signalSrcType. The slot listens to clicked, which setChecked()
 * does not emit, so showing a stored method is not reported as a change.
 */
#include "Compare/SourceInTypeButton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

SourceInTypeButton::SourceInTypeButton(QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this)),
      m_picture(new QRadioButton(tr("picture"), this)), m_video(new QRadioButton(tr("video"), this))
{
    QFont small = font();
    small.setPixelSize(12);
    m_picture->setFont(small);
    m_video->setFont(small);
    m_group->setExclusive(true);
    m_group->addButton(m_picture, Picture);
    m_group->addButton(m_video, Video);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addStretch();
    layout->addWidget(m_picture);
    layout->addWidget(m_video);
    layout->addStretch();
    connect(m_picture, &QRadioButton::clicked, this, &SourceInTypeButton::onSlotClickedButtonFunc);
    connect(m_video, &QRadioButton::clicked, this, &SourceInTypeButton::onSlotClickedButtonFunc);
}

void SourceInTypeButton::setMethod(int method)
{
    // An exclusive group keeps one button checked; neither is checked only with it off.
    m_group->setExclusive(false);
    m_picture->setChecked(method == Picture);
    m_video->setChecked(method == Video);
    m_group->setExclusive(true);
}

int SourceInTypeButton::method() const
{
    if (m_picture->isChecked())
        return Picture;
    if (m_video->isChecked())
        return Video;
    return NoMethod;
}

void SourceInTypeButton::onSlotClickedButtonFunc()
{
    auto *button = qobject_cast<QRadioButton *>(sender());
    // A radio button emits clicked even when it was already checked, so a second click in a row on
    // the same button stops here and sends no signal.
    if (!button || !button->isChecked() || button == m_lastClicked)
        return;
    m_lastClicked = button;
    emit signalSrcType(button == m_picture ? Picture : Video);
}
