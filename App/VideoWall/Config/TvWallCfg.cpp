/*
 * Switches a stack between the card list and a wizard that is built on demand and thrown away
 * after each run. The cards' signaladdtv opens it; cancel, once confirmed, and finish both end in
 * closeWizard. A non-null m_wizard marks a wizard in progress.
 */
#include "TvWallCfg.h"

#include "CTvWallCardList.h"
#include "TvWallWizard.h"

#include "Widgets/NMessageBox.h"

TvWallCfg::TvWallCfg(QWidget *parent) : QStackedWidget(parent), m_cards(new CTvWallCardList(this))
{
    addWidget(m_cards);
    setCurrentWidget(m_cards);
    connect(m_cards, &CTvWallCardList::signaladdtv, this, &TvWallCfg::openWizard);
}

TvWallCfg::~TvWallCfg()
{
    delete m_wizard;
}

void TvWallCfg::openWizard()
{
    if (!m_wizard) {
        // It reads the editor mode and the current wall while it builds itself.
        m_wizard = new TvWallWizard;
        connect(m_wizard, &TvWallWizard::signalCancel, this, &TvWallCfg::onCancel);
        connect(m_wizard, &TvWallWizard::signalFinish, this, &TvWallCfg::onFinish);
    }
    addWidget(m_wizard);
    setCurrentWidget(m_wizard);
}

void TvWallCfg::onCancel()
{
    if (!m_wizard)
        return;
    const int answer = NMessageBox::showMessage(tr("Are you sure to cancel?"),
                                                NMessageBox::Yes | NMessageBox::No);
    if ((answer & ~NMessageBox::LinkedInfo) == NMessageBox::No)
        return;
    closeWizard();
}

void TvWallCfg::onFinish()
{
    if (!m_wizard)
        return;
    // The cards are refreshed before they come back into view.
    m_cards->refreshdata();
    closeWizard();
}

void TvWallCfg::closeWizard()
{
    setCurrentWidget(m_cards);
    // removeWidget only takes the wizard out of the stack; it remains a child of this widget, so
    // it still has to be hidden and deleted.
    removeWidget(m_wizard);
    // Its own signal chain is still on the stack.
    m_wizard->hide();
    m_wizard->deleteLater();
    // Cleared at once, so the next openWizard builds a fresh wizard and the destructor does not
    // delete this one again.
    m_wizard = nullptr;
}
