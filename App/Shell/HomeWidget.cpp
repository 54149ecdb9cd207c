/*
 * Stacks the content area above the bottom bar and repeats the signals of both as signals of the
 * page itself. The children are built first, then placed in two nested layouts, and last
 * connected. The page keeps no state about what was clicked: a click in a child leaves here at
 * once under the same signal name.
 */
#include "HomeWidget.h"

#include "ContentWidget.h"
#include "Widgets/BottomWidget.h"

#include <QVBoxLayout>

// Members are initialised in the order the class declares them, so m_center must stay declared
// before m_centerLayout, whose constructor receives it.
HomeWidget::HomeWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_center(new QWidget(this))
    , m_centerLayout(new QVBoxLayout(m_center))
    , m_content(new ContentWidget(this))
    , m_bottom(new BottomWidget(this))
{
    resize(1024, 670);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_center->setObjectName(QStringLiteral("center_widget"));
    m_center->setContentsMargins(0, 0, 0, 0);
    // The centre takes the spare height when the window grows.
    m_center->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_centerLayout->setContentsMargins(5, 5, 5, 5);
    m_centerLayout->setSpacing(0);
    m_content->setObjectName(QStringLiteral("content_widget"));
    // Adding the content to this layout makes m_center its parent in place of the page, so it
    // lives and dies with m_center.
    m_centerLayout->addWidget(m_content);
    m_layout->addWidget(m_center);
    // With a vertical alignment only, the bar keeps its own height at the lower edge and still
    // fills the width.
    m_layout->addWidget(m_bottom, 0, Qt::AlignBottom);

    // These connections go from signal to signal, so no slot is needed in between. A new launcher
    // needs a signal in both classes and a line here.
    connect(m_content, &ContentWidget::showRealMonitorDlg, this, &HomeWidget::showRealMonitorDlg);
    connect(m_content, &ContentWidget::showEventCenterDlg, this, &HomeWidget::showEventCenterDlg);
    connect(m_content, &ContentWidget::showRecordPlaybackDlg, this,
            &HomeWidget::showRecordPlaybackDlg);
    connect(m_content, &ContentWidget::showEventDealwithDlg, this,
            &HomeWidget::showEventDealwithDlg);
    connect(m_content, &ContentWidget::showPlanningConfigDlg, this,
            &HomeWidget::showPlanningConfigDlg);
    connect(m_content, &ContentWidget::showResourseConfigDlg, this,
            &HomeWidget::showResourseConfigDlg);
    connect(m_content, &ContentWidget::showVistorDlg, this, &HomeWidget::showVistorDlg);
    connect(m_content, &ContentWidget::showProfileDlg, this, &HomeWidget::showProfileDlg);
    connect(m_content, &ContentWidget::showRealtimeFaceVerifyDialog, this,
            &HomeWidget::showRealtimeFaceVerifyDialog);
    connect(m_content, &ContentWidget::showSearchFaceVerifyDialog, this,
            &HomeWidget::showSearchFaceVerifyDialog);
    connect(m_content, &ContentWidget::showUserManageDlg, this, &HomeWidget::showUserManageDlg);
    connect(m_content, &ContentWidget::showBasicSetupDlg, this, &HomeWidget::showBasicSetupDlg);
    connect(m_content, &ContentWidget::showSlaveSetup, this, &HomeWidget::showSlaveSetup);
    connect(m_content, &ContentWidget::showVersionSetupDlg, this,
            &HomeWidget::showVersionSetupDlg);
    connect(m_bottom, &BottomWidget::onClickedTotal, this, &HomeWidget::onClickedTotal);
    connect(m_bottom, &BottomWidget::onClickedAlarm, this, &HomeWidget::onClickedAlarm);
    connect(m_bottom, &BottomWidget::onClickedImportant, this, &HomeWidget::onClickedImportant);
    connect(m_bottom, &BottomWidget::onClickedNormal, this, &HomeWidget::onClickedNormal);
    connect(m_bottom, &BottomWidget::onClickedNotice, this, &HomeWidget::onClickedNotice);
}
