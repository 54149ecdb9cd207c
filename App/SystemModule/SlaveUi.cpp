#include "SlaveUi.h"

#include "SubStation/SlaveTable.h"

#include "Managers/SlaveManage.h"
#include "Theme.h"
#include "Widgets/NTabTitle.h"
#include "Widgets/PushButton.h"
#include "Widgets/TitleBand.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char kPageButtonStyle[] =
    "QPushButton{ background-color:#ffffff;border:1px solid lightgray; }"
    "QPushButton:hover{ border:1px solid lightgreen; }"
    "QPushButton:pressed{ border:1px solid blue; }";

QPushButton *pageButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(72, 24);
    button->setStyleSheet(QLatin1String(kPageButtonStyle));
    return button;
}

} // namespace

SlaveUi::SlaveUi(QWidget *parent)
    : ModulePage(tr("Sub-station Config"), parent, kTitleBarHeight)
    , m_iconLabel(new QLabel(this))
    , m_captionLabel(new QLabel(tr("Sub-station Config"), this))
    , m_closeButton(new PushButton(this))
    , m_maxButton(new PushButton(this))
    , m_returnButton(new PushButton(this))
    , m_body(new QWidget(this))
    , m_tabs(new NTabTitle(m_body))
    , m_table(new SlaveTable(m_body))
    , m_add(pageButton(tr("Add"), m_body))
    , m_delete(pageButton(tr("Delete"), m_body))
{
    useOwnTitleBar();
    setObjectName(QStringLiteral("SlaveUi"));
    m_iconLabel->setGeometry(5, 5, 30, 30);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/slave/slave_icon_big"))
                               .scaled(30, 30, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_captionLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    // 110 px unless the caption needs more.
    m_captionLabel->setGeometry(
        50, 5, std::max(110, m_captionLabel->sizeHint().width() + 4), 35);
    m_returnButton->setPicName(QStringLiteral(":/sysButton/returntowidget"));
    m_returnButton->setToolTip(tr("Return"));
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
    m_closeButton->setPicName(QStringLiteral(":/sysButton/close"));
    m_closeButton->setToolTip(tr("Close"));
    if (!Theme::instance()->isDefaultSkin())
        onSlotChangedSkin(false);

    m_tabs->setTabText(0, tr("Sub-station"));
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(m_tabs);
    bodyLayout->addWidget(m_table, 1);
    m_body->installEventFilter(this);
    setContent(m_body);

    connect(m_add, &QPushButton::clicked, this, &SlaveUi::onAddClicked);
    connect(m_closeButton, &PushButton::clicked, this, &SlaveUi::closeClicked);
    connect(m_maxButton, &PushButton::clicked, this, &SlaveUi::minAndMaxClicked);
    connect(m_returnButton, &PushButton::clicked, this, &SlaveUi::returnToParentSlot);
    connect(Theme::instance(), &Theme::changedToDefaultSkin, this, &SlaveUi::onSlotChangedSkin);
    layOutTitle();
}

void SlaveUi::floatAsWindow()
{
    ModulePage::floatAsWindow();
    m_maximized = false;
    layOutTitle();
}

void SlaveUi::dockToMainWindow()
{
    ModulePage::dockToMainWindow();
    m_maximized = false;
    layOutTitle();
}

void SlaveUi::layOutTitle()
{
    const bool floating = isFloating();
    layout()->setContentsMargins(0, floating ? kTitleBarHeight : 0, 0, 0);
    if (floating) {
        m_closeButton->move(width() - m_closeButton->width(), 0);
        m_maxButton->move(m_closeButton->x() - m_maxButton->width(), 0);
        m_returnButton->move(m_maxButton->x() - m_returnButton->width(), 0);
    }
    for (QWidget *widget : {static_cast<QWidget *>(m_iconLabel),
                            static_cast<QWidget *>(m_captionLabel),
                            static_cast<QWidget *>(m_closeButton),
                            static_cast<QWidget *>(m_maxButton),
                            static_cast<QWidget *>(m_returnButton)}) {
        widget->setVisible(floating);
        if (floating)
            widget->raise();
    }
    update();
}

void SlaveUi::onAddClicked()
{
    SlaveManage *slaves = SlaveManage::instance();
    slaves->clearEdit();
    slaves->setEditMode(1);
    m_table->openWizard();
}

void SlaveUi::resetMaxButton()
{
    m_maximized = false;
    m_maxButton->setPicName(QStringLiteral(":/sysButton/max"));
    m_maxButton->setToolTip(tr("Max"));
}

void SlaveUi::closeClicked()
{
    resetMaxButton();
    emit closeWindow();
    close();
}

void SlaveUi::returnToParentSlot()
{
    resetMaxButton();
    emit returnToWidget();
}

void SlaveUi::minAndMaxClicked()
{
    m_maximized = !m_maximized;
    m_maxButton->setPicName(TitleBand::maxPicture(m_maximized, TitleBand::isDefaultSkin()));
    m_maxButton->setToolTip(m_maximized ? tr("Restore") : tr("Max"));
    if (m_maximized)
        showFullScreen();
    else
        showNormal();
}

void SlaveUi::onSlotChangedSkin(bool isDefault)
{
    m_returnButton->setPicName(TitleBand::returnPicture(isDefault));
    m_maxButton->setPicName(TitleBand::maxPicture(false, isDefault));
}

bool SlaveUi::eventFilter(QObject *watched, QEvent *event)
{
    // "Add" and "Delete" stand over the right end of the tab row.
    if (watched == m_body && event->type() == QEvent::Resize) {
        m_add->move(m_body->width() - 87, 5);
        m_delete->move(m_body->width() - 169, 5);
        m_add->raise();
        m_delete->raise();
    }
    return ModulePage::eventFilter(watched, event);
}

void SlaveUi::paintEvent(QPaintEvent *event)
{
    ModulePage::paintEvent(event);
    if (!isFloating())
        return;
    QPainter painter(this);
    TitleBand::paint(painter, rect(), kTitleBarHeight);
}

void SlaveUi::resizeEvent(QResizeEvent *event)
{
    ModulePage::resizeEvent(event);
    layOutTitle();
}

void SlaveUi::mouseMoveEvent(QMouseEvent *event)
{
    if (isFloating() && !m_maximized)
        ModulePage::mouseMoveEvent(event);
    else
        event->ignore();
}
