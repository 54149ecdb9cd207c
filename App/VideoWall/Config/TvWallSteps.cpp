/*
 * Builds the wizard's step page and moves it between binding outputs and joining cells. The
 * store's edit mode is read once, during construction, so it must be set beforehand. After that
 * m_step decides which handler may act, and the editor's step mode is kept one below it: 0 in step
 * 1, 1 in step 2. Each handler updates the widgets or the store first and emits signalclicked
 * last, so a listener finds the new state in place.
 */
#include "TvWallSteps.h"

#include "DecodingTree.h"
#include "TvWallRichScreen.h"

#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "Records/DeviceInfo.h"
#include "Widgets/NMessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kButtonStyle[] =
    "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
    "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
    "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}";

// The cell text of a stored binding: the device's name and which of its outputs.
QString cellText(const DecodingInfo &decoding)
{
    DeviceInfo device;
    // For an id the registry does not know, the record is reset, so nothing from the failed lookup
    // gets into the text.
    if (!CDevManager::instance()->getDevice(decoding.deviceid, &device))
        device = DeviceInfo();
    QString text = device.name;
    // The decodeid is a fixed-size array that may be filled without a closing NUL, so qstrnlen
    // stops at its size. The split branch counts from 1: channel 2 gives "/3".
    if (device.devstyle.startsWith(QLatin1String("VDU4470")))
        text += QStringLiteral("/%1").arg(QString::fromUtf8(decoding.decodeid,
            int(qstrnlen(decoding.decodeid, sizeof decoding.decodeid))));
    else if (device.devstyle.startsWith(QLatin1String("KV_VDU_5810")))
        text += QStringLiteral("/%1").arg(decoding.channel + 1);
    return text;
}

} // namespace

TvWallSteps::TvWallSteps(QWidget *parent)
    : QWidget(parent), m_screen(new TvWallRichScreen(this)), m_tree(new DecodingTree(this)),
      m_previous(new QPushButton(tr("Previous"), this)),
      m_next(new QPushButton(tr("Next"), this)), m_finish(new QPushButton(tr("Finish"), this)),
      m_cancel(new QPushButton(tr("Cancel"), this))
{
    m_tree->setFixedWidth(200);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    top->addWidget(m_screen);
    top->addWidget(m_tree);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch();
    for (QPushButton *button : {m_previous, m_next, m_finish, m_cancel}) {
        button->setFixedSize(72, 24);
        button->setStyleSheet(QLatin1String(kButtonStyle));
        buttons->addWidget(button);
    }
    column->addLayout(top);
    column->addLayout(buttons);
    m_previous->hide();
    m_finish->hide();

    loadScreen();

    connect(m_previous, &QPushButton::clicked, this, &TvWallSteps::onPrevious);
    connect(m_next, &QPushButton::clicked, this, &TvWallSteps::onNext);
    connect(m_finish, &QPushButton::clicked, this, &TvWallSteps::onFinish);
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit signalclicked(3); });
    connect(m_tree, &DecodingTree::signalSelectScreen, m_screen,
            &TvWallRichScreen::onSlotSelectScreen);
}

void TvWallSteps::loadScreen()
{
    TvWallManage *walls = TvWallManage::instance();
    if (walls->editMode() == 2) {
        TvWallInfo wall;
        walls->getCurrentTvWall(wall);
        m_screen->setTvWall(wall);
        // The grid has to exist before the loop below, which addresses its cells by screen number.
        m_screen->setSplit(wall.row, wall.col);
        QList<DecodingInfo> decodings;
        walls->getWorkingDecodings(decodings);
        for (const DecodingInfo &decoding : decodings) {
            // The text goes in before the binding because a small screen's setDecoding shows a
            // waiting text for scene decoders and leaves the label of other families alone.
            m_screen->setCellText(decoding.screen, cellText(decoding));
            m_screen->setCellDecoding(decoding.screen, decoding);
        }
    } else if (walls->editMode() == 1) {
        TvWallInfo wall;
        // A new wall gets the next id, 8 if the highest is 7, and starts as a 2 by 2 grid.
        wall.id = walls->maxTvWallId() + 1;
        m_screen->setTvWall(wall);
        m_screen->setSplit(2, 2);
        walls->removeWorkingDecoding(0);
    }
}

void TvWallSteps::onNext()
{
    if (m_step != 1)
        return;
    QList<DecodingInfo> decodings;
    TvWallManage::instance()->getWorkingDecodings(decodings);
    // The working list is filled by accepted drops or by a loaded wall, so an empty one means
    // there is nothing to join.
    if (decodings.isEmpty()) {
        NMessageBox::showMessage(tr("no decode!"), NMessageBox::Ok);
        return;
    }
    m_step = 2;
    m_previous->show();
    m_finish->show();
    m_next->hide();
    m_screen->showSplitBar(false);
    // Leaving mode 0 also makes a cell's pending status check return early, so bindings are not
    // cleared by it while cells are being joined.
    m_screen->setStepMode(1);
    m_tree->hide();
    m_tree->onSlotPositionNodeFunc(false);
    emit signalclicked(1);
}

void TvWallSteps::onPrevious()
{
    if (m_step != 2)
        return;
    m_step = 1;
    m_previous->hide();
    m_finish->hide();
    m_next->show();
    m_tree->show();
    m_screen->showSplitBar(true);
    m_screen->setStepMode(0);
    emit signalclicked(0);
}

void TvWallSteps::onFinish()
{
    if (m_step != 2)
        return;
    int rows = 0;
    int cols = 0;
    // The return value is the number of cells, and rows and cols are filled by reference. All
    // three go to the store before the signal, so a listener that saves the wall sees this layout.
    const int cells = m_screen->gridSize(rows, cols);
    TvWallManage::instance()->setCurrentTvWallLayout(cells, rows, cols);
    emit signalclicked(2);
}
