/*
 * Puts a left switch beside three stacked pages and keeps one of them visible. The switch's
 * signals call the show slots, which go through showOnly() so that the visible page and
 * m_currentIndex change together. LAN searches start from two places: the first choice of the
 * decoder page, and each time the whole tab is shown with the encoder or decoder page current.
 */
#include "DeviceManage.h"

#include "DeviceManageLeftWidget.h"
#include "Encoder.h"
#include "FaceServers/VerifyServerManagerWidget.h"
#include "SwitchCtrlBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The decoder page searches the LAN by itself once per process, when it is first chosen.
bool g_decoderSearched = false;

} // namespace

DeviceManage::DeviceManage(QWidget *parent)
    : QWidget(parent), m_left(new DeviceManageLeftWidget(this)), m_encoders(new Encoder(this)),
      m_decoders(new Encoder(this)), m_verifyServers(new VerifyServerManagerWidget(this))
{
    resize(800, 600);
    m_left->setFixedWidth(130);
    // Both pages are the same class; the device class set here is what tells them apart, 1 for
    // encoders and 2 for decoders.
    m_encoders->setDeviceClass(1);
    m_decoders->setDeviceClass(2);
    auto *pages = new QVBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    pages->addWidget(m_encoders);
    pages->addWidget(m_decoders);
    pages->addWidget(m_verifyServers);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(m_left);
    layout->addLayout(pages, 1);
    // Leaves only the encoder page visible, in line with m_currentIndex, which starts as
    // EncoderPage.
    m_decoders->hide();
    m_verifyServers->hide();
    connect(m_left, &DeviceManageLeftWidget::encoderClicked, this, &DeviceManage::showEncoder);
    connect(m_left, &DeviceManageLeftWidget::decoderClicked, this, &DeviceManage::showDecoder);
    connect(m_left, &DeviceManageLeftWidget::verifyServerClicked, this,
            &DeviceManage::showVerifyServer);
}

HasManageDeviceWidget *DeviceManage::encoderDevices() const
{
    return m_encoders->managedDevices();
}

HasManageDeviceWidget *DeviceManage::decoderDevices() const
{
    return m_decoders->managedDevices();
}

void DeviceManage::showOnly(QWidget *page, int index)
{
    // The other pages are hidden before the chosen one is shown, so the shared column does not
    // have to fit two pages at once.
    for (QWidget *each : {static_cast<QWidget *>(m_encoders), static_cast<QWidget *>(m_decoders),
                          static_cast<QWidget *>(m_verifyServers)}) {
        if (each != page)
            each->hide();
    }
    page->show();
    m_currentIndex = index;
}

void DeviceManage::showEncoder()
{
    showOnly(m_encoders, EncoderPage);
}

void DeviceManage::showDecoder()
{
    showOnly(m_decoders, DecoderPage);
    // The flag is shared by all instances and set before the search starts; later choices of the
    // page leave its search results alone.
    if (!g_decoderSearched) {
        g_decoderSearched = true;
        m_decoders->startLanSearch();
    }
}

void DeviceManage::showVerifyServer()
{
    showOnly(m_verifyServers, VerifyServerPage);
}

void DeviceManage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This search does not look at g_decoderSearched, so coming back to the tab searches again.
    // The face-server page has no LAN search to start.
    if (m_currentIndex == EncoderPage)
        m_encoders->startLanSearch();
    else if (m_currentIndex == DecoderPage)
        m_decoders->startLanSearch();
}

void DeviceManage::resetSwitchBars()
{
    ++m_switchBarResets;
    for (Encoder *page : {m_encoders, m_decoders}) {
        page->switchCtrlSlot(false);
        page->switchBar()->setExpanded(true);
    }
}

void DeviceManage::setOnlineDevicesChecked(bool checked)
{
    m_encoders->setLanRowsChecked(checked);
}

void DeviceManage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
