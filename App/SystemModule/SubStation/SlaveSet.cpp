/*
 * Leads through three pages, with m_step choosing the page, the button texts and the step strip.
 * Moving on checks the page being left and stores its result in SlaveManage: first the station,
 * then the keys of the linked channels. The last step has SlaveManage send the configuration,
 * announces that it is done and closes the window. The pages read the edit mode while they are
 * built, so it has to be set before this object is created.
 */
#include "SlaveSet.h"

#include "SlaveChannel.h"
#include "SlaveInfo.h"
#include "SlaveSetChannelTable.h"
#include "SlaveSetUser.h"
#include "SubStationStyle.h"

#include "Managers/SlaveManage.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/WindowDragMover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPictureTop = 85;

} // namespace

// The pages take m_pages as their parent, so it must stay declared before them in the class.
SlaveSet::SlaveSet()
    : ShadowPop(nullptr)
    , m_pages(new QStackedWidget(this))
    , m_info(new SlaveInfo(m_pages))
    , m_channels(new SlaveChannel(m_pages))
    , m_users(new SlaveSetUser(m_pages))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_previous(new QPushButton(tr("Previous"), this))
    , m_next(new QPushButton(tr("Next"), this))
{
    setFixedSize(610, 500);
    // Closing deletes the wizard, so it has to be created with new and must not be used after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    new WindowDragMover(this);

    auto *captions = new QHBoxLayout;
    captions->setContentsMargins(125, 30, 125, 0);
    captions->addWidget(new QLabel(tr("Device config"), this));
    captions->addStretch(1);
    captions->addWidget(new QLabel(tr("Related channel"), this));
    captions->addStretch(1);
    captions->addWidget(new QLabel(tr("User Manage"), this));

    m_pages->setFixedHeight(300);
    m_pages->addWidget(m_info);
    m_pages->addWidget(m_channels);
    m_pages->addWidget(m_users);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(50, 0, 50, 0);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    for (QPushButton *button : {m_cancel, m_previous, m_next}) {
        SubStationStyle::styleButton(button);
        buttons->addWidget(button);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 38, 5, 5);
    layout->addLayout(captions);
    layout->addStretch(15);
    layout->addWidget(m_pages);
    layout->addStretch(8);
    layout->addLayout(buttons);
    layout->addStretch(3);

    m_previous->hide();
    // A new station can move on only after a successful login test; an existing one can do so at
    // once.
    m_next->setEnabled(SlaveManage::instance()->editMode() == 2);
    connect(m_info, &SlaveInfo::signalLogin, this, [this] { m_next->setEnabled(true); });
    connect(m_next, &QPushButton::clicked, this, &SlaveSet::onNext);
    connect(m_previous, &QPushButton::clicked, this, &SlaveSet::onPrevious);
    connect(m_cancel, &QPushButton::clicked, this, &SlaveSet::onCancel);
}

QString SlaveSet::stepPicture() const
{
    // Step 0 shows step1 and step 2 shows step3. The bound matters on "Done", when m_step is
    // briefly 3 and a repaint behind a message box must still find a picture.
    return QStringLiteral(":/slave/step%1").arg(qBound(0, m_step, kSteps - 1) + 1);
}

bool SlaveSet::checkInfoStep()
{
    // Both modes read the form again, so the stored sub-station is what the form shows.
    SlaveManage *slaves = SlaveManage::instance();
    SlaveStationInfo record;
    // The stored record supplies the id, which the form does not hold. In add mode readInput()
    // replaces it with a new one.
    slaves->getEditSlave(record);
    if (!m_info->readInput(record))
        return false;
    slaves->setEditSlave(record);
    return true;
}

bool SlaveSet::checkChannelStep()
{
    QList<int> keys;
    m_channels->channelTable()->channelKeys(keys);
    // At least one channel is required, and a refused step leaves the stored links untouched.
    if (keys.isEmpty()) {
        NMessageBox::showMessage(tr("Channel is empty!"), NMessageBox::Ok);
        return false;
    }
    SlaveManage::instance()->setLinkChannels(keys);
    return true;
}

void SlaveSet::onNext()
{
    // The step is raised before the check, so each case is named after the step being entered and
    // checks the one before it. From the first page it becomes 1 and checkInfoStep() runs; a
    // refusal takes it back to 0.
    ++m_step;
    bool passed = true;
    switch (m_step) {
    case 1:
        passed = checkInfoStep();
        if (passed) {
            m_pages->setCurrentWidget(m_channels);
            m_previous->show();
        }
        break;
    case 2:
        passed = checkChannelStep();
        if (passed) {
            m_pages->setCurrentWidget(m_users);
            m_next->setText(tr("Done"));
        }
        break;
    case 3:
        // A store that cannot be written keeps nothing: the station is neither stored nor
        // sent anything, and the wizard stays on its last step.
        passed = SlaveManage::instance()->isDatabaseOpen();
        if (!passed) {
            NMessageBox::showMessage(tr("The sub-station store cannot be opened!"),
                                     NMessageBox::Ok);
            break;
        }
        // The signal goes out before close(), while the wizard is still whole for its receivers.
        // Returning here skips the repaint of a window that is going away.
        SlaveManage::instance()->pushConfigToSlave();
        emit signalDone();
        close();
        return;
    default:
        break;
    }
    if (!passed)
        --m_step;
    update();
}

void SlaveSet::onPrevious()
{
    if (m_step <= 0)
        return;
    // Going back checks and stores nothing. The pages are only switched, so their entries remain,
    // and they are checked again on the way forward.
    --m_step;
    if (m_step == 0) {
        m_pages->setCurrentWidget(m_info);
        m_previous->hide();
    } else {
        // This branch is reached only from the last page, where the button had been changed to
        // "Done".
        m_pages->setCurrentWidget(m_channels);
        m_next->setText(tr("Next"));
    }
    update();
}

void SlaveSet::onCancel()
{
    // Any answer other than Ok, the No button included, keeps the wizard open.
    if (NMessageBox::showMessage(tr("Cancel?"), NMessageBox::Ok | NMessageBox::No)
        == NMessageBox::Ok)
        close();
}

void SlaveSet::paintEvent(QPaintEvent *event)
{
    // The base class paints first so that the strip lies on top of its background.
    ShadowPop::paintEvent(event);
    QPainter painter(this);
    const QPixmap picture(stepPicture());
    // The third strip sits one pixel further right, as its captions do.
    const int left = width() / 2 - picture.width() / 2 + (m_step >= kSteps - 1 ? 1 : 0);
    // With a strip 400 px wide in the 610 px window, left is 305 - 200 = 105, and 106 on the last
    // step.
    painter.drawPixmap(left, kPictureTop, picture);
}
