#include "RealCtrlBar.h"

#include "WindowSplitWidget.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "MainWindowPointer.h"

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kSplitCounts[] = {1, 4, 6, 8, 9, 16, 25, 36, 64};

// A picture button: transparent, borderless, the picture and its hover (and pressed) look;
// only the live buttons show a pressed look.
QString pictureStyle(const QString &base, const QString &hover, const QString &pressed)
{
    QString style = QStringLiteral("QPushButton{border:none;background-color:transparent;"
                                   "background-image:url(%1);}"
                                   "QPushButton:hover{background-image:url(%2);}")
                        .arg(base, hover);
    if (!pressed.isEmpty())
        style += QStringLiteral("QPushButton:pressed{background-image:url(%1);}").arg(pressed);
    return style;
}

QString pictureStyle(const QString &base, bool withPressed = true)
{
    return pictureStyle(base, base + QStringLiteral("_hover"),
                        withPressed ? base + QStringLiteral("_press") : QString());
}

QPushButton *barButton(QWidget *bar, int width, int height, const QString &tip,
                       const QString &style)
{
    auto *button = new QPushButton(bar);
    button->setFixedSize(width, height);
    button->setToolTip(tip);
    button->setStyleSheet(style);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QString comboStyle()
{
    return QStringLiteral(
        "QComboBox{border:1px solid #3c3c3c;border-radius:2px;background:#323232;"
        "color:#e6eaee;padding-left:4px;}"
        "QComboBox::drop-down{border:none;width:18px;}"
        "QComboBox::down-arrow{image:url(:/realCtrlBar/down_arrow1);}"
        "QComboBox::down-arrow:hover{image:url(:/realCtrlBar/down_arrow_hover1);}"
        "QComboBox QAbstractItemView{background:#323232;color:#e6eaee;"
        "selection-background-color:#0782ed;}");
}

QComboBox *barCombo(QWidget *bar, int width)
{
    auto *combo = new QComboBox(bar);
    combo->setFixedSize(width, 22);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    combo->setFont(font);
    combo->setStyleSheet(comboStyle());
    combo->setFocusPolicy(Qt::NoFocus);
    return combo;
}

QLabel *roundBox(QWidget *bar, const QString &style)
{
    auto *box = new QLabel(bar);
    box->setStyleSheet(style);
    return box;
}

} // namespace

RealCtrlBar::RealCtrlBar(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(87, 87, 87));
    setPalette(pal);
    setBackgroundRole(QPalette::Window);

    m_areaCombo = barCombo(this, 90);
    m_splitBox = roundBox(this, QStringLiteral("background-color:#323232;border-radius:15px"));
    m_splitBox->setFixedSize(288, 30);
    for (int count : kSplitCounts) {
        const QString base = QStringLiteral(":/realCtrlBar/spt%1").arg(count);
        m_splitButtons.append(barButton(this, 24, 19, tr("%1cut").arg(count),
            pictureStyle(base + QStringLiteral("-normal"), base + QStringLiteral("-hover"),
                         QString())));
    }
    m_customSplit = barButton(this, 24, 19, tr("Custom cut"),
        pictureStyle(QStringLiteral(":/realCtrlBar/self-normal"),
                     QStringLiteral(":/realCtrlBar/self-hover"), QString()));
    m_aspectCombo = barCombo(this, 105);
    m_saveView = barButton(this, 17, 17, tr("Save Viewer"),
                           pictureStyle(QStringLiteral(":/realCtrlBar/save")));
    m_polling = barButton(this, 17, 17, QString(), QString());
    m_fullScreenButton = barButton(this, 17, 17, QString(), QString());
    setPollingLook(false);
    setFullScreenLook(false);

    const QString boxStyle = QStringLiteral("QLabel{background-color:#323232;border-radius:15px;}");
    m_playbackBox = roundBox(this, boxStyle);
    m_playbackBox->setFixedHeight(30);
    m_stop = barButton(this, 20, 16, tr("Stop"),
                       pictureStyle(QStringLiteral(":/playCtrlBar/stop"), false));
    m_pause = barButton(this, 20, 16, tr("Pause Play"),
                        pictureStyle(QStringLiteral(":/playCtrlBar/pause"), false));
    m_play = barButton(this, 20, 16, tr("Play Video"),
                       pictureStyle(QStringLiteral(":/playCtrlBar/play"), false));
    m_back = barButton(this, 20, 16, tr("Back By Frame"),
                       pictureStyle(QStringLiteral(":/playCtrlBar/back"), false));
    m_forward = barButton(this, 20, 16, tr("Fast Forward"),
                          pictureStyle(QStringLiteral(":/playCtrlBar/prev"), false));
    m_sync = barButton(this, 20, 16, tr("synch play"),
                       pictureStyle(QStringLiteral(":/playCtrlBar/synch-play"), false));
    m_speedBox = roundBox(this, boxStyle);
    m_speedBox->setFixedHeight(30);
    m_slower = barButton(this, 16, 16, tr("Decelerate"),
                         pictureStyle(QStringLiteral(":/playCtrlBar/speed-sub"), false));
    m_rate = new QLabel(QStringLiteral("0"), this);
    m_rate->setFixedSize(32, 16);
    m_rate->setAlignment(Qt::AlignCenter);
    m_rate->setStyleSheet(QStringLiteral("QLabel{border:none;color:#b5b6b8;background:#323232;}"));
    m_faster = barButton(this, 16, 16, tr("Accelerate"),
                         pictureStyle(QStringLiteral(":/playCtrlBar/speed-add"), false));
    m_playbackSplit = barButton(this, 20, 16, tr("Custom cut"),
                                pictureStyle(QStringLiteral(":/playCtrlBar/splitwnd"), false));
    m_stopAll = barButton(this, 20, 16, tr("Stop All"),
                          pictureStyle(QStringLiteral(":/playCtrlBar/stopall"), false));
    m_popup = new WindowSplitWidget(parentWidget());

    m_areaCombo->addItems({tr("Local"), tr("Video-wall")});
    m_aspectCombo->addItems({tr("Full window"), tr("Original size"), QStringLiteral("16:9"),
                             QStringLiteral("4:3")});
    int aspect = 0;
    GlobalDataCenter::instance()->aspectMode(aspect);
    m_aspectCombo->setCurrentIndex(aspect);

    for (QWidget *widget : playbackWidgets())
        widget->hide();
    m_popup->hide();

    using Slot = void (RealCtrlBar::*)();
    const Slot splitSlots[] = {&RealCtrlBar::monitBt1_clicked, &RealCtrlBar::monitBt4_clicked,
        &RealCtrlBar::monitBt6_clicked, &RealCtrlBar::monitBt8_clicked,
        &RealCtrlBar::monitBt9_clicked, &RealCtrlBar::monitBt16_clicked,
        &RealCtrlBar::monitBt25_clicked, &RealCtrlBar::monitBt36_clicked,
        &RealCtrlBar::monitBt64_clicked};
    for (int i = 0; i < m_splitButtons.size(); ++i)
        connect(m_splitButtons[i], &QPushButton::clicked, this, splitSlots[i]);
    connect(m_customSplit, &QPushButton::clicked, this, &RealCtrlBar::monitCustomBt_clicked);
    connect(m_saveView, &QPushButton::clicked, this, &RealCtrlBar::addNewViewSlot);
    connect(m_polling, &QPushButton::clicked, this, &RealCtrlBar::pollingBt_Clicked);
    connect(m_fullScreenButton, &QPushButton::clicked, this, &RealCtrlBar::fullScreenBt_clicked);
    connect(m_areaCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RealCtrlBar::slotSwitch);
    for (QPushButton *button : {m_stop, m_pause, m_play, m_back, m_forward, m_sync, m_slower,
                                m_faster, m_playbackSplit, m_stopAll})
        connect(button, &QPushButton::clicked, this, &RealCtrlBar::onBtnPlayback_Clicked);
    connect(m_popup, &WindowSplitWidget::signalSplitWnd, this, &RealCtrlBar::onSlotSplitScreen);
    connect(CCommon::instance(), &CCommon::signalExitApp, m_popup, &QWidget::close);
    // After the initial index, so that start-up emits nothing.
    connect(m_aspectCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RealCtrlBar::imagScalSetSlot);

    if (QWidget *window = mainWindow())
        window->installEventFilter(this);
    for (int i = 0; i < m_splitButtons.size(); ++i)
        m_splitButtons[i]->installEventFilter(this);
}

QList<QWidget *> RealCtrlBar::playbackWidgets() const
{
    return {m_playbackBox, m_stop, m_pause, m_play, m_back, m_forward, m_sync, m_speedBox,
            m_slower, m_rate, m_faster, m_playbackSplit, m_stopAll};
}

void RealCtrlBar::setPollingLook(bool on)
{
    m_polling->setToolTip(on ? tr("Stop Polling") : tr("Open Polling"));
    m_polling->setStyleSheet(on ? pictureStyle(QStringLiteral(":/realCtrlBar/seqstop"),
                                               QStringLiteral(":/realCtrlBar/seqstop_hover"),
                                               QStringLiteral(":/realCtrlBar/seqstop_pressed"))
                                : pictureStyle(QStringLiteral(":/realCtrlBar/seq")));
}

void RealCtrlBar::setFullScreenLook(bool on)
{
    m_fullScreenButton->setToolTip(on ? tr("Quit Fullscreen") : tr("Fullscreen"));
    m_fullScreenButton->setStyleSheet(pictureStyle(on ? QStringLiteral(":/realCtrlBar/min")
                                                      : QStringLiteral(":/realCtrlBar/max")));
}

QString RealCtrlBar::aspectText(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("01:01");
    case 1:
        return QStringLiteral("00:00");
    case 2:
        return QStringLiteral("16:09");
    case 3:
        return QStringLiteral("04:03");
    default:
        return QString();
    }
}

int RealCtrlBar::rateStep(int rate)
{
    switch (rate) {
    case 1:
        return -4;
    case 3:
        return -3;
    case 6:
        return -2;
    case 12:
        return -1;
    case 50:
        return 1;
    case 75:
        return 2;
    case 100:
        return 3;
    case 125:
        return 4;
    default:
        return 0;
    }
}

void RealCtrlBar::setAspectIndex(int index)
{
    m_aspectCombo->setCurrentIndex(index);
}

void RealCtrlBar::setAspectEnabled(bool enabled)
{
    m_aspectCombo->setEnabled(enabled);
}

void RealCtrlBar::removeVideoWallArea()
{
    if (m_areaCombo->count() > 1)
        m_areaCombo->removeItem(1);
}

void RealCtrlBar::enterPlanViewEditMode()
{
    m_playbackMode = false;
    for (QWidget *widget : {static_cast<QWidget *>(m_areaCombo),
                            static_cast<QWidget *>(m_aspectCombo),
                            static_cast<QWidget *>(m_saveView), static_cast<QWidget *>(m_polling),
                            static_cast<QWidget *>(m_fullScreenButton)})
        widget->hide();
}

void RealCtrlBar::enterPlaybackMode()
{
    m_playbackMode = true;
    m_playing = m_stepping = m_paused = false;
    for (QWidget *widget : {static_cast<QWidget *>(m_areaCombo),
                            static_cast<QWidget *>(m_aspectCombo),
                            static_cast<QWidget *>(m_saveView), static_cast<QWidget *>(m_polling),
                            static_cast<QWidget *>(m_customSplit),
                            static_cast<QWidget *>(m_splitBox), static_cast<QWidget *>(m_sync),
                            static_cast<QWidget *>(m_pause), static_cast<QWidget *>(m_back)})
        widget->hide();
    for (QPushButton *button : qAsConst(m_splitButtons))
        button->hide();
    for (QWidget *widget : {static_cast<QWidget *>(m_playbackBox),
                            static_cast<QWidget *>(m_stop), static_cast<QWidget *>(m_play),
                            static_cast<QWidget *>(m_forward), static_cast<QWidget *>(m_speedBox),
                            static_cast<QWidget *>(m_rate), static_cast<QWidget *>(m_slower),
                            static_cast<QWidget *>(m_faster),
                            static_cast<QWidget *>(m_playbackSplit),
                            static_cast<QWidget *>(m_stopAll),
                            static_cast<QWidget *>(m_fullScreenButton)})
        widget->show();
    m_fullScreenButton->setFixedSize(17, 17);
    setFullScreenLook(false);
    layoutPlaybackButtons();
}

void RealCtrlBar::hideSyncPlayback()
{
    if (!m_playbackMode)
        return;
    m_shortPlaybackLayout = true;
    m_back->hide();
    m_sync->hide();
    layoutPlaybackButtons();
}

void RealCtrlBar::showSyncPlayback()
{
    if (!m_playbackMode)
        return;
    m_shortPlaybackLayout = false;
    m_back->hide();
    layoutPlaybackButtons();
    m_sync->show();
}

void RealCtrlBar::setPlayState(bool playing, bool paused, bool stepping)
{
    m_playing = playing;
    m_paused = paused;
    m_stepping = stepping;
    if (m_playbackButtonsHidden == 1)
        return;
    m_pause->setVisible(playing);
    m_play->setVisible(!playing);
}

void RealCtrlBar::setPlaybackButtonsHidden(int hidden)
{
    m_playbackButtonsHidden = hidden;
    if (hidden != 0 && hidden != 1)
        return;
    for (QWidget *widget : {static_cast<QWidget *>(m_stop), static_cast<QWidget *>(m_play),
                            static_cast<QWidget *>(m_forward),
                            static_cast<QWidget *>(m_playbackBox),
                            static_cast<QWidget *>(m_slower), static_cast<QWidget *>(m_faster),
                            static_cast<QWidget *>(m_rate), static_cast<QWidget *>(m_speedBox)})
        widget->setVisible(hidden == 0);
}

void RealCtrlBar::enterFullScreen()
{
    m_fullScreen = true;
    m_fullScreenButton->setFixedSize(20, 16);
    setFullScreenLook(true);
    m_savedGeometry = geometry();
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const int bottomEdge = area.y() + area.height();
    // 40 high: the top 59 and the bottom row 20 pixels above the screen's bottom edge.
    setGeometry(area.x() + area.width() / 2 - 400, bottomEdge - 59, 800, 40);
    hide();
}

void RealCtrlBar::leaveFullScreen()
{
    m_fullScreen = false;
    m_fullScreenButton->setFixedSize(17, 17);
    setFullScreenLook(false);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setGeometry(m_savedGeometry);
    showNormal();
}

void RealCtrlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    m_fullScreenButton->move(w - 30, 10);
    m_polling->move(m_fullScreenButton->x() - 35, 10);
    m_saveView->move(m_polling->x() - 35, 10);
    m_aspectCombo->move(m_saveView->x() - 115, 10);
    m_areaCombo->move(100, 8);
    m_splitBox->move((w - m_splitBox->width()) / 2, 5);
    int x = m_splitBox->x() + 12;
    for (QPushButton *button : qAsConst(m_splitButtons)) {
        button->move(x, m_splitBox->y() + 5);
        x += 27;
    }
    m_customSplit->move(x, m_splitBox->y() + 5);
    layoutPlaybackButtons();
    if (m_playbackMode) {
        for (QPushButton *button : qAsConst(m_splitButtons))
            button->hide();
        m_playbackSplit->show();
        m_speedBox->setVisible(m_playbackButtonsHidden != 1);
    }
}

void RealCtrlBar::layoutPlaybackButtons()
{
    const int w = width();
    const int step = m_stop->width() - 1;
    const int boxWidth = m_shortPlaybackLayout ? 3 * step + 97 : 4 * step + 133;
    const int boxLeft = m_fullScreen ? w / 2 - boxWidth : (w - boxWidth) / 2;
    m_playbackBox->setGeometry(boxLeft, 5, boxWidth, 30);
    const int buttonY = m_playbackBox->y() + 7;
    const int pitch = m_stop->width() + 35;
    m_stop->move(boxLeft + 12, buttonY);
    m_play->move(m_stop->x() + pitch, buttonY);
    m_pause->move(m_play->pos());
    m_forward->move(m_play->x() + pitch, buttonY);
    m_back->move(m_forward->pos());
    m_sync->move(m_forward->x() + pitch, buttonY);

    const int speedWidth = m_rate->width() + 2 * m_slower->width() + 48;
    m_speedBox->setGeometry(m_playbackBox->x() + m_playbackBox->width() + 12, 5, speedWidth, 30);
    m_slower->move(m_speedBox->x() + 12, 12);
    m_rate->move(m_slower->x() + m_slower->width() + 12, 12);
    m_faster->move(m_rate->x() + m_rate->width() + 12, 12);

    m_playbackSplit->move(m_fullScreenButton->x() - 35, 12);
    if (m_fullScreen)
        m_stopAll->move(m_splitBox->x() - m_stopAll->width(), 12);
    else
        m_stopAll->move(m_playbackSplit->x() - 35, 12);
    placePopup();
}

void RealCtrlBar::placePopup()
{
    // Centred over the button, its bottom edge on the button's top edge.
    const QPoint top = m_playbackSplit->mapToGlobal(QPoint(m_playbackSplit->width() / 2, 0));
    QPoint at(top.x() - m_popup->width() / 2, top.y() - m_popup->height());
    if (m_popup->parentWidget() && !m_popup->isWindow())
        at = m_popup->parentWidget()->mapFromGlobal(at);
    m_popup->move(at);
}

void RealCtrlBar::pickSplit(int count)
{
    m_splitNumber = count;
    emit splitScreenSignal(count);
}

void RealCtrlBar::monitBt1_clicked()
{
    pickSplit(1);
}

void RealCtrlBar::monitBt4_clicked()
{
    pickSplit(4);
}

void RealCtrlBar::monitBt6_clicked()
{
    pickSplit(6);
}

void RealCtrlBar::monitBt8_clicked()
{
    pickSplit(8);
}

void RealCtrlBar::monitBt9_clicked()
{
    pickSplit(9);
}

void RealCtrlBar::monitBt16_clicked()
{
    pickSplit(16);
}

void RealCtrlBar::monitBt25_clicked()
{
    pickSplit(25);
}

void RealCtrlBar::monitBt36_clicked()
{
    pickSplit(36);
}

void RealCtrlBar::monitBt64_clicked()
{
    pickSplit(64);
}

void RealCtrlBar::monitCustomBt_clicked()
{
    emit signalCustomSplit();
}

void RealCtrlBar::addNewViewSlot()
{
    emit addView();
}

void RealCtrlBar::setPollingStatus(bool flag)
{
    m_pollingOn = flag;
    setPollingLook(flag);
}

void RealCtrlBar::pollingBt_Clicked()
{
    const bool on = !m_pollingOn;
    setPollingStatus(on);
    emit pollingClicked(on);
}

void RealCtrlBar::fullScreenBt_clicked()
{
    m_fullScreen = !m_fullScreen;
    setFullScreenLook(m_fullScreen);
    emit fullScreenClicked();
}

void RealCtrlBar::slotSwitch(int i)
{
    if (i != 1)
        return;
    // The combo always shows "Local"; the way back belongs to the TV-wall page.
    m_areaCombo->setCurrentIndex(0);
    emit signalAreaSwitch(1);
}

void RealCtrlBar::imagScalSetSlot(int index)
{
    emit changeImgScal(aspectText(index));
}

void RealCtrlBar::onBtnPlayback_Clicked()
{
    QObject *from = sender();
    if (!from)
        return;
    if (from == m_stop) {
        emit stopPlayback();
        m_playing = m_stepping = m_paused = false;
        m_stateSet = false;
        m_rate->setText(QStringLiteral("0"));
    } else if (from == m_play) {
        if (m_stepping)
            emit playbackNormal();
        else if (m_paused)
            emit pausePlayback();
        else
            emit startPlayback();
        if (!m_stateSet)
            m_playing = true;
        setPlayState(m_playing, false, false);
    } else if (from == m_pause) {
        m_stateSet = false;
        emit pausePlayback();
        setPlayState(false, true, false);
    } else if (from == m_back || from == m_forward) {
        m_stateSet = false;
        m_rate->setText(QStringLiteral("0"));
        if (from == m_back)
            emit backPlayback();
        else
            emit prevPlayback();
        setPlayState(false, false, true);
    } else if (from == m_sync) {
        m_playing = true;
        emit synchroPlayback();
    } else if (from == m_faster || from == m_slower) {
        if (!m_playing)
            return;
        m_stepping = false;
        if (from == m_faster)
            emit speedAdd();
        else
            emit speedSub();
    } else if (from == m_playbackSplit) {
        placePopup();
        m_popup->setVisible(!m_popup->isVisible());
        m_popup->raise();
        m_popup->activateWindow();
    } else if (from == m_stopAll) {
        emit stopAllPlayback();
    }
}

void RealCtrlBar::onSlotRateChanged(int rate)
{
    m_rate->setText(QString::number(rateStep(rate)));
}

void RealCtrlBar::setSelectWnd(int index)
{
    m_selectedWindow = index;
    m_popup->hide();
}

void RealCtrlBar::onSlotSplitScreen(int num)
{
    emit splitScreenSignal(num);
    m_popup->hide();
}

bool RealCtrlBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched != m_playbackSplit && m_popup->isVisible())
            m_popup->hide();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Tab)
            return true;
        if (key == Qt::Key_Escape && m_fullScreen)
            emit fullScreenClicked();
    }
    return QWidget::eventFilter(watched, event);
}

void RealCtrlBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_popup->hide();
    QWidget::mouseReleaseEvent(event);
}

void RealCtrlBar::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
}
