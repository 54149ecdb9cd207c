/*
 * Lays out the wall list, the split buttons and the action buttons in one row and turns clicks
 * into signals. The wall list is the one part with data behind it: reloadTvWalls fills it and
 * stores an id with each wall and sub-station, and a change of the current entry leaves as
 * signalChangeTvwall with that id. Polling is the one state the bar keeps itself, and
 * setPollingState changes flag, tooltip and pictures together. The bind switch floats outside the
 * layout and is placed on resize. paintEvent derives its plates from the positions of the buttons,
 * so it depends on their order in the row.
 */
#include "PoorCtrBar.h"

#include "TriangleSwitchButton.h"
#include "WindowBindSwitch.h"

#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// Entry i here belongs to entry i of the names below, where the name holds the number of windows:
// side 4 goes with spt16. Both tables need kSplitButtons entries, and side 7 is not offered.
constexpr int kSplitSides[] = {1, 2, 3, 4, 5, 6, 8};
const char *const kSplitNames[] = {"spt1", "spt4", "spt9", "spt16", "spt25", "spt36", "spt64"};

// Builds the style sheet for the button states. Rules of equal weight are settled by the last one,
// so pressed must follow hover, as a pressed button is hovered too, and disabled comes after both.
QString pictureStyle(const QString &normal, const QString &hover, const QString &pressed,
                     const QString &disabled = QString())
{
    // The three paths are filled in by one arg call, so a percent sign inside a path is not taken
    // for a further placeholder.
    QString style = QStringLiteral("QPushButton{border:none;background-image:url(%1);}"
                                   "QPushButton:hover{background-image:url(%2);}"
                                   "QPushButton:pressed{background-image:url(%3);}")
                        .arg(normal, hover, pressed);
    if (!disabled.isEmpty())
        style += QStringLiteral("QPushButton:disabled{background-image:url(%1);}").arg(disabled);
    return style;
}

QPushButton *pictureButton(QWidget *parent, const QSize &size, const QString &toolTip,
                           const QString &normal, const QString &hover, const QString &pressed)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(size);
    // Clicking a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setStyleSheet(pictureStyle(normal, hover, pressed));
    return button;
}

// Needed in every polling style sheet, because setting a sheet replaces the whole previous one,
// the disabled picture included.
const QString kPollingDisabled = QStringLiteral(":/poorbar/polling_distvwall");

} // namespace

PoorCtrBar::PoorCtrBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_wallCombo(new QComboBox(this))
{
    const QSize split(24, 19);
    const QSize action(17, 17);
    m_wallCombo->setFixedWidth(100);
    m_wallCombo->setStyleSheet(QStringLiteral(
        "QComboBox{border:none;background:#323232;border-radius:10px;color:#b5b5b6;"
        "font-size:12px;margin-right:5px;padding-left:8px;}"
        "QComboBox::drop-down{background:transparent;border:none;}"
        "QComboBox::down-arrow{image:url(:/realCtrlBar/down_arrow1);}"
        "QComboBox::down-arrow:hover,QComboBox::down-arrow:pressed"
        "{image:url(:/realCtrlBar/down_arrow_hover1);}"));
    for (int i = 0; i < kSplitButtons; ++i) {
        const QString name = QString::fromLatin1(kSplitNames[i]);
        const QString hover = QStringLiteral(":/realCtrlBar/%1-hover").arg(name);
        m_splitButtons[i] = pictureButton(this, split, QString(),
                                          QStringLiteral(":/realCtrlBar/%1-normal").arg(name),
                                          hover, hover);
    }
    m_customSplit = pictureButton(this, split, QString(), QStringLiteral(":/realCtrlBar/self-normal"),
                                  QStringLiteral(":/realCtrlBar/self-hover"),
                                  QStringLiteral(":/realCtrlBar/self-hover"));
    // Takes no room in the row while hidden; a caller can show it through customSplitButton().
    m_customSplit->hide();
    // Not added to the layout: resizeEvent positions it, over the bottom edge of the bar.
    m_bindSwitch = new WindowBindSwitch(this);
    m_bindSwitch->setFixedSize(160, 30);
    m_free = pictureButton(this, action, tr("free open window"), QStringLiteral(":/poorbar/free"),
                           QStringLiteral(":/poorbar/free_hover"),
                           QStringLiteral(":/poorbar/free_hover"));
    m_sync = pictureButton(this, action, tr("sync scene"), QStringLiteral(":/poorbar/sync"),
                           QStringLiteral(":/poorbar/sync_hover"),
                           QStringLiteral(":/poorbar/sync_hover"));
    m_save = pictureButton(this, action, tr("save view"), QStringLiteral(":/realCtrlBar/save"),
                           QStringLiteral(":/realCtrlBar/save_hover"),
                           QStringLiteral(":/realCtrlBar/save_hover"));
    m_pollingButton = pictureButton(this, action, tr("Open Polling"), QString(), QString(),
                                    QString());
    // pictureButton has no argument for a disabled picture, so the button is made with empty paths
    // and gets its full sheet here.
    m_pollingButton->setStyleSheet(pictureStyle(
        QStringLiteral(":/realCtrlBar/seq"), QStringLiteral(":/realCtrlBar/seq_hover"),
        QStringLiteral(":/realCtrlBar/seq_hover"), kPollingDisabled));
    m_back = pictureButton(this, action, tr("back to Live"), QStringLiteral(":/poorbar/poorbar_back"),
                           QStringLiteral(":/poorbar/poorbar_back_over"),
                           QStringLiteral(":/poorbar/poorbar_back"));
    m_clearScenes = pictureButton(this, action, tr("Clear Scenes"),
                                  QStringLiteral(":/poorbar/poorbar_clear"),
                                  QStringLiteral(":/poorbar/poorbar_clear_over"),
                                  QStringLiteral(":/poorbar/poorbar_clear"));
    m_clearScene = pictureButton(this, action, tr("Clear Scene"),
                                 QStringLiteral(":/poorbar/poorbar_stop"),
                                 QStringLiteral(":/poorbar/poorbar_stop_over"),
                                 QStringLiteral(":/poorbar/poorbar_stop"));

    m_layout->setContentsMargins(30, 0, 30, 0);
    m_layout->setSpacing(10);
    m_layout->addWidget(m_wallCombo);
    for (QPushButton *button : m_splitButtons)
        m_layout->addWidget(button);
    m_layout->addWidget(m_customSplit);
    m_layout->addStretch(1);
    // paintEvent draws one plate from m_free to m_back, so these two have to stay the first and
    // last of the group. The same holds for m_clearScenes and m_clearScene below.
    for (QPushButton *button : {m_free, m_sync, m_save, m_pollingButton, m_back})
        m_layout->addWidget(button);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_clearScenes);
    m_layout->addWidget(m_clearScene);

    // Connected before reloadTvWalls runs below. The first fill emits signalChangeTvwall while
    // nobody outside can be connected yet, so the owner has to ask currentTvWallId() for the
    // starting wall.
    connect(m_wallCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PoorCtrBar::onSlotSwitchTvwallFunc);
    for (int i = 0; i < kSplitButtons; ++i) {
        const int side = kSplitSides[i];
        // The side is captured by value, since the loop variable is gone when the click comes. The
        // button for side 3 signals 3 rows and 3 columns.
        connect(m_splitButtons[i], &QPushButton::clicked, this,
                [this, side] { emit signalSplitNum(side, side); });
    }
    connect(m_customSplit, &QPushButton::clicked, this, &PoorCtrBar::signalSplitCustom);
    connect(m_free, &QPushButton::clicked, this, &PoorCtrBar::signalOpen);
    connect(m_sync, &QPushButton::clicked, this, &PoorCtrBar::signalSync);
    connect(m_save, &QPushButton::clicked, this, &PoorCtrBar::signalSave);
    connect(m_pollingButton, &QPushButton::clicked, this,
            &PoorCtrBar::onSlotClickedPollingPlanViewFunc);
    connect(m_back, &QPushButton::clicked, this, &PoorCtrBar::onBackClicked);
    connect(m_clearScenes, &QPushButton::clicked, this, &PoorCtrBar::signalClear);
    connect(m_clearScene, &QPushButton::clicked, this, &PoorCtrBar::signalStop);
    connect(m_bindSwitch, &WindowBindSwitch::signalExpand, this, &PoorCtrBar::signalSwitchDetail);
    reloadTvWalls();
}

// Rebuilds the list from active walls followed by sub-stations and selects the first entry. The
// combo stays connected meanwhile: emptying a filled list reports index -1, which goes out as wall
// id 0, and the first entry added then reports its own id.
void PoorCtrBar::reloadTvWalls()
{
    m_wallCombo->clear();
    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    QList<SlaveStationInfo> slaves;
    SlaveManage::instance()->getSlaves(slaves);
    int listed = 0;
    for (const TvWallInfo &wall : qAsConst(walls)) {
        // Inactive walls are not listed and do not count towards the total that decides on the
        // placeholder.
        if (wall.active <= 0)
            continue;
        const QString name = QString::fromUtf8(wall.name);
        m_wallCombo->addItem(name, wall.id);
        // The combo is just 100 pixels wide, so the tooltip carries the full name.
        m_wallCombo->setItemData(m_wallCombo->count() - 1, name, Qt::ToolTipRole);
        ++listed;
    }
    // A sub-station's id is stored in the same place as a wall's, so the id readers below return
    // either kind.
    for (const SlaveStationInfo &slave : qAsConst(slaves))
        m_wallCombo->addItem(tr("Sub-station:") + QString::fromUtf8(slave.name), slave.id);
    // Counts walls alone, so the placeholder also appears behind listed sub-stations. It has no
    // data, and its id therefore reads as 0.
    if (listed == 0)
        m_wallCombo->addItem(tr("empty tvwall"));
    // Emits nothing when the first entry is current already, which is the case after filling an
    // empty combo.
    m_wallCombo->setCurrentIndex(0);
}

// Gives 0 when nothing is selected or the placeholder is current, because missing item data
// converts to 0.
int PoorCtrBar::currentTvWallId() const
{
    return m_wallCombo->currentData().toInt();
}

int PoorCtrBar::tvWallIdAt(int index) const
{
    // An index outside the list yields 0 as well.
    return m_wallCombo->itemData(index).toInt();
}

// Runs for changes made by the user and by code alike. Index -1, reported when the list is
// emptied, is passed on as id 0.
void PoorCtrBar::onSlotSwitchTvwallFunc(int index)
{
    emit signalChangeTvwall(m_wallCombo->itemData(index).toInt());
}

// Selects the first entry with this id, and the change then leaves as signalChangeTvwall. If the
// entry is current already nothing is emitted, and an unknown id leaves the selection alone.
void PoorCtrBar::switchToTvwall(int tvSN)
{
    for (int i = 0; i < m_wallCombo->count(); ++i) {
        if (m_wallCombo->itemData(i).toInt() == tvSN) {
            m_wallCombo->setCurrentIndex(i);
            return;
        }
    }
}

// Updates flag, tooltip and pictures without emitting signalPolling, so the owner can correct the
// button without starting another round of signals. The tooltip names what the next click does.
void PoorCtrBar::setPollingState(bool on)
{
    m_polling = on;
    m_pollingButton->setToolTip(on ? tr("Stop Polling") : tr("Open Polling"));
    if (on) {
        m_pollingButton->setStyleSheet(pictureStyle(
            QStringLiteral(":/realCtrlBar/seqstop"), QStringLiteral(":/realCtrlBar/seqstop_hover"),
            QStringLiteral(":/realCtrlBar/seqstop_press"), kPollingDisabled));
    } else {
        m_pollingButton->setStyleSheet(pictureStyle(
            QStringLiteral(":/realCtrlBar/seq"), QStringLiteral(":/realCtrlBar/seq_hover"),
            QStringLiteral(":/realCtrlBar/seq_press"), kPollingDisabled));
    }
}

void PoorCtrBar::onSlotClickedPollingPlanViewFunc()
{
    // The state changes first, so the signal carries the new value: a click while polling is off
    // sends true.
    setPollingState(!m_polling);
    emit signalPolling(m_polling);
}

// Closes the bind details before leaving: listeners hear signalSwitchDetail(false) first and
// signalBack last, when the switch is already reset.
void PoorCtrBar::onBackClicked()
{
    emit signalSwitchDetail(false);
    m_bindSwitch->setSwitchStatus(false);
    emit signalBack();
}

// A mouse event arrives accepted, and the empty body leaves it so. The handler of QWidget would
// ignore it and let it travel on to the parent.
void PoorCtrBar::mousePressEvent(QMouseEvent *)
{
    // A press on the bar's free area stays here and never reaches the page.
}

void PoorCtrBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QColor plate(0x32, 0x32, 0x32);
    painter.setPen(plate);
    painter.setBrush(plate);
    const QMargins grow(6, 6, 6, 6);
    // Spans from the first button's top left to the last one's bottom right, grown by 6 on each
    // side. Five buttons of 17 pixels with gaps of 10, starting at (400, 10), end at (524, 26), so
    // the plate runs from (394, 4) to (530, 32).
    painter.drawRoundedRect(QRect(m_free->geometry().topLeft(), m_back->geometry().bottomRight())
                                .marginsAdded(grow),
                            5, 5);
    painter.drawRoundedRect(
        QRect(m_clearScenes->geometry().topLeft(), m_clearScene->geometry().bottomRight())
            .marginsAdded(grow),
        5, 5);
}

void PoorCtrBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A third of the switch lies left of the bar's middle. With a bar of 1000 by 60 and a switch
    // of 160 by 30, that is 500 - 53 = 447 across and 30 down.
    m_bindSwitch->move(width() / 2 - m_bindSwitch->width() / 3,
                       height() - m_bindSwitch->height());
}
