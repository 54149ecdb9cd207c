/*
 * Carries a wall from the form and the editor into the store and, unless it is a free-window wall,
 * to its master decoder. The store's edit mode, 1 for a new wall and 2 for a changed one, must be
 * set before construction and lasts until a successful save puts it back to 0. At Finish,
 * checkBeforeSave serves as the navigator's check, then onFinish stores the texts, tests the name,
 * sends the matrix and saves. The reply is recognised by m_requestValue, which is held for the
 * widget's lifetime.
 */
#include "TvWallWizard.h"

#include "TvWallNavigationWidget.h"
#include "TvWallRichScreen.h"
#include "TvWallSmallScreen.h"
#include "TvWallSteps.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "DecoderBlocks.h"
#include "EngineProto.h"
#include "Managers/EventPlanManage.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <new>

namespace {

const char kActiveStyle[] =
    "QCheckBox::indicator{width:14px;height:14px;}"
    "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
    "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}";

// The record fields hold 255 bytes with their NUL.
constexpr int kMaxTextBytes = 254;

} // namespace

int TvWallWizard::maxVirtualScreens()
{
    // The limit comes from the record's own array, so it follows any change of the array's size.
    return int(sizeof(NvdVirtualMatrix::screens) / sizeof(NvdVirtualMatrix::screens[0]));
}

TvWallWizard::TvWallWizard(QWidget *parent)
    : QWidget(parent), m_nameEdit(new QLineEdit(this)), m_noteEdit(new QLineEdit(this)),
      m_activeBox(new QCheckBox(tr("Active"), this)),
      m_navigator(new TvWallNavigationWidget(this)),
      m_requestValue(WallRequesters::instance()->take(this))
{
    auto *nameLabel = new QLabel(tr("tvwall name:"), this);
    auto *noteLabel = new QLabel(tr("note:"), this);
    // This limit counts characters, while the stored fields are limited in bytes; checkBeforeSave
    // measures those.
    m_nameEdit->setMaxLength(64);
    m_nameEdit->setFixedWidth(190);
    m_noteEdit->setMinimumWidth(577);
    m_activeBox->setStyleSheet(QLatin1String(kActiveStyle));
    m_activeBox->setChecked(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *form = new QHBoxLayout;
    form->setContentsMargins(25, 20, 25, 20);
    form->addWidget(nameLabel);
    form->addWidget(m_nameEdit);
    form->addWidget(m_activeBox);
    form->addStretch();
    form->addWidget(noteLabel);
    form->addWidget(m_noteEdit);
    column->addLayout(form);
    column->addWidget(m_navigator);

    TvWallManage *walls = TvWallManage::instance();
    if (walls->editMode() == 2) {
        TvWallInfo wall;
        walls->getCurrentTvWall(wall);
        // Name and note are fixed-size arrays; qstrnlen keeps the read inside them even when no
        // NUL is present.
        m_nameEdit->setText(QString::fromUtf8(wall.name, int(qstrnlen(wall.name, sizeof wall.name))));
        m_noteEdit->setText(QString::fromUtf8(wall.note, int(qstrnlen(wall.note, sizeof wall.note))));
        m_activeBox->setChecked(walls->isCurrentTvWallActive());
    }

    m_navigator->setFinishCheck([this] { return checkBeforeSave(); });
    connect(m_navigator, &TvWallNavigationWidget::signalCancel, this, &TvWallWizard::signalCancel);
    connect(m_navigator, &TvWallNavigationWidget::signalFinish, this, &TvWallWizard::onFinish);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &TvWallWizard::onSlotReceiveNoticeFunc);
    // One signal is chained to another, so emitting it here reaches whatever is connected to
    // CCommon's signalTvWallEnable.
    connect(this, &TvWallWizard::signalRefreshTvWallList, CCommon::instance(),
            &CCommon::signalTvWallEnable);
}

TvWallWizard::~TvWallWizard()
{
    // A late matrix reply goes to the registry's receiver, which knows the value is gone.
    WallRequesters::instance()->release(m_requestValue);
}

bool TvWallWizard::checkBeforeSave()
{
    // The length is taken in UTF-8 because that is what the fields hold: a note of 100 three-byte
    // characters needs 300 bytes and is refused.
    if (m_nameEdit->text().toUtf8().size() > kMaxTextBytes
        || m_noteEdit->text().toUtf8().size() > kMaxTextBytes) {
        NMessageBox::showMessage(tr("The name or the note is too long!"), NMessageBox::Ok);
        return false;
    }
    // Free-window walls skip this limit because onFinish sends no matrix for them.
    if (!TvWallManage::instance()->isFreeWindowWall()
        && pendingScreenCount() > maxVirtualScreens()) {
        NMessageBox::showMessage(tr("A video wall holds at most 32 virtual screens!"),
                                 NMessageBox::Ok);
        return false;
    }
    return true;
}

int TvWallWizard::pendingScreenCount() const
{
    TvWallRichScreen *screen = m_navigator->steps()->screen();
    int rows = 0;
    int cols = 0;
    const int cells = screen->gridSize(rows, cols);
    int count = 0;
    for (int n = 1; n <= cells; ++n) {
        const TvWallSmallScreen *cell = screen->cell(n);
        // isHidden reports cells that were hidden themselves, not ones merely out of sight because
        // a parent is not shown. A 2 by 2 grid with four bound cells, two of them hidden, counts
        // as 2.
        if (cell && cell->isBound() && !cell->isHidden())
            ++count;
    }
    return count;
}

void TvWallWizard::onFinish()
{
    if (m_nameEdit->text().isEmpty()) {
        NMessageBox::showMessage(tr("Name is empty!"), NMessageBox::Ok);
        return;
    }
    TvWallManage *walls = TvWallManage::instance();
    // The form is written to the store first, so the name read back and tested below is the one
    // that would be saved.
    walls->setCurrentTvWallActive(m_activeBox->isChecked());
    walls->setCurrentTvWallTexts(m_nameEdit->text(), m_noteEdit->text());

    TvWallInfo wall;
    walls->getCurrentTvWall(wall);
    const QString name = QString::fromUtf8(wall.name, int(qstrnlen(wall.name, sizeof wall.name)));
    const int mode = walls->editMode();
    // A changed wall passes its own id so that keeping its name is not taken for a duplicate; a
    // new wall passes 0.
    if ((mode == 1 && walls->isTvWallNameTaken(name, 0))
        || (mode == 2 && walls->isTvWallNameTaken(name, wall.id))) {
        NMessageBox::showMessage(tr("name exist already!"), NMessageBox::Ok);
        return;
    }

    // The matrix is sent before the save and its reply is not waited for, so the wall is stored
    // whatever the decoder answers.
    if (!walls->isFreeWindowWall())
        synchVirtualScreenToNvd();

    // On failure the edit mode is kept and signalFinish is not emitted, so the wizard stays in the
    // same mode for another try.
    if (walls->saveCurrentTvWall() == -1) {
        qDebug() << "TvWallWizard::onFinish: the TvWall configuration failed to save";
        return;
    }
    // This must follow synchVirtualScreenToNvd, which tests for edit mode 2.
    walls->setEditMode(0);
    if (walls->isFreeWindowWall() == 1)
        walls->setFreeWindowWall(0);
    emit signalRefreshTvWallList();
    qDebug() << "TvWallWizard::onFinish: TvWallNavigationWidget::signalFinish";
    emit signalFinish();
}

void TvWallWizard::synchVirtualScreenToNvd()
{
    TvWallManage *walls = TvWallManage::instance();
    TvWallInfo wall;
    walls->getCurrentTvWall(wall);
    qDebug() << "0000----TvWallWizard::synchVirtualScreenToNvd----" << wall.id;
    QList<VirtualScreenInfo> screens;
    QList<DecodingInfo> decodings;
    walls->getWorkingVirtualScreens(screens);
    walls->getWorkingDecodings(decodings);

    // Zero-filled; the facade frees it after the reply.
    auto *matrix = reinterpret_cast<NvdVirtualMatrix *>(
        new (std::nothrow) char[sizeof(NvdVirtualMatrix)]());
    // Without memory nothing is sent and the task plans are left alone, but onFinish still goes on
    // to save the wall.
    if (!matrix)
        return;
    wallblocks::buildVirtualMatrix(wall, screens, decodings, *matrix);
    qDebug() << "TvWallWizard::synchVirtualScreenToNvd: TvWall virtual screen setting starts"
             << screens.size() << matrix->screenCount;
    // The matrix belongs to the facade from this call on, so it must not be read or freed
    // afterwards; the log line above takes its screen count beforehand.
    CCommon::instance()->SetVirtualMatrix(0, matrix, QString::number(wall.master),
                                          m_requestValue, 0);

    TvWallSteps *steps = m_navigator->steps();
    // Task plans are dropped only when an existing wall's layout has changed. The filter carries
    // just the wall's id, and the plan views and their binds are reloaded after the deletion so
    // that they reflect it.
    if (walls->editMode() == 2 && steps->screen()->layoutChanged()) {
        TvWallTaskPlanInfo filter;
        filter.tvSN = wall.id;
        walls->deleteTaskPlans(filter);
        CCommon::instance()->LoadPlanViews();
        CCommon::instance()->LoadPlanViewBinds();
        EventPlanManage::instance()->clearPushedWindows();
    }
}

void TvWallWizard::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    // The request value picks out this wizard's own write among all matrix replies. The result is
    // only logged.
    if (notice->type == LOT_Decode_SetVirtualMatrix && notice->requestValue == m_requestValue)
        qDebug() << "TvWallWizard::onSlotReceiveNoticeFunc: TvWall virtual matrix write"
                 << notice->deviceId << notice->state;
    notice->Release();
}
