/*
 * Shows the video walls as cards in a flow layout, behind a fixed card for adding a wall.
 * refreshdata discards all wall cards and builds new ones from TvWallManage; it runs at
 * construction and whenever CCommon reports signalTvWallEnable. A click on any card leaves as
 * signaladdtv.
 */
#include "CTvWallCardList.h"

#include "SplitViewWidget.h"

#include "CCommon.h"
#include "Managers/TvWallManage.h"
#include "Records/TvWallInfo.h"
#include "Widgets/FlowLayout.h"
#include "Widgets/PlanViewIconWidget.h"

#include <QCheckBox>
#include <QLabel>

CTvWallCardList::CTvWallCardList(QWidget *parent)
    : QWidget(parent), m_flow(new FlowLayout(nullptr, 0, 2, 2)),
      m_newWallCard(new SplitViewWidget(this))
{
    m_newWallCard->setKind(-1);
    m_newWallCard->thumbnail()->setWindowCount(PlanViewIconWidget::kNewViewCard);
    m_newWallCard->showThumbnailOnly();
    m_flow->addWidget(m_newWallCard);
    setLayout(m_flow);
    connect(m_newWallCard, &SplitViewWidget::signalclicked, this, &CTvWallCardList::signaladdtv);
    connect(CCommon::instance(), &CCommon::signalTvWallEnable, this,
            &CTvWallCardList::refreshdata);
    refreshdata();
}

void CTvWallCardList::refreshdata()
{
    // A card's own enable or delete handler may be on the stack.
    for (SplitViewWidget *card : qAsConst(m_cards)) {
        m_flow->removeWidget(card);
        // deleteLater keeps the card alive until the event loop runs again, so it is hidden now to
        // avoid showing beside its replacement.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();

    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    for (const TvWallInfo &wall : qAsConst(walls)) {
        auto *card = new SplitViewWidget(this);
        // qstrnlen stops at the end of the field, so a name that fills it without a NUL is still
        // read within bounds.
        const QString name = QString::fromUtf8(wall.name, int(qstrnlen(wall.name,
                                                                        sizeof wall.name)));
        card->nameLabel()->setText(name);
        card->nameLabel()->setToolTip(name);
        card->thumbnail()->setWindowCount(wall.tvsize);
        card->setKind(wall.tvsize);
        if (wall.tvsize == -1)
            card->showThumbnailOnly();
        card->thumbnail()->setGrid(wall.row, wall.col);
        // Replaces the kind set from tvsize: a wall of 2 rows and 3 columns ends with kind 6.
        card->setKind(wall.row * wall.col);
        if (wall.row * wall.col == -1)
            card->showThumbnailOnly();
        card->setWallId(wall.id);
        card->thumbnail()->setNvdTvwallSplit(wall.id);
        // Any value other than 0 or 1 leaves the box as the card created it.
        if (wall.active == 0) {
            card->enableBox()->setText(tr("disable"));
            card->enableBox()->setChecked(false);
        } else if (wall.active == 1) {
            card->enableBox()->setText(tr("enable"));
            card->enableBox()->setChecked(true);
        }
        connect(card, &SplitViewWidget::signalclicked, this, &CTvWallCardList::signaladdtv);
        m_flow->addWidget(card);
        m_cards.append(card);
    }
}
