// The playback page's local files in its windows: a recording of the local list plays in the
// selected window through the engine's file player, a picture becomes its background.

#include "PlaybackWidget.h"

#include "LocalInfoWidget.h"

#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "LocalMediaFile.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TabWidget.h"

#include <QFileInfo>

namespace {

void showMessage(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

bool isPictureSuffix(const QString &suffix)
{
    // Compared as written: a capital suffix is neither picture nor recording here.
    return suffix == QLatin1String("bmp") || suffix == QLatin1String("jpg")
           || suffix == QLatin1String("png");
}

} // namespace

// Starts the list's selected file in the window. A missing or unreadable path is reported and
// turns the buttons off, while a file already playing on this handle is left running untouched.
void PlaybackWidget::startLocalPlayback(int window, int hwnd)
{
    m_grid->onSlotPauseScreenShot(window, false);
    const QString path = m_localFiles->selectedFilePath();
    if (path.isEmpty()) {
        showMessage(tr("Choose the file to display,please!"));
        setButtons(false, false, false);
        return;
    }
    if (!QFileInfo(path).isReadable()) {
        showMessage(tr("File is not exists!"));
        setButtons(false, false, false);
        return;
    }
    CCommon *facade = CCommon::instance();
    // Kind 2 asks for the state of a local file. Only the playing flag counts here, not running().
    if (playState(2, hwnd).playing)
        return;
    int playType = 0;
    // A file without a readable trailer is not opened, and says nothing.
    if (localmedia::readPlayType(path, &playType)) {
        // Device and channel come from the file name's first two underscore fields. The name
        // counts channels from 0 and the window from 1, so "12_3_x.dav" gives device 12, channel
        // 4. A field that is not a number reads as 0.
        const QString name = QFileInfo(path).completeBaseName();
        const int deviceId = name.section(QLatin1Char('_'), 0, 0).toInt();
        const int channel = name.section(QLatin1Char('_'), 1, 1).toInt() + 1;
        facade->OpenPlayFile(playType, path, hwnd);
        m_grid->setWindowPlayback(window, deviceId, channel, 0);
        if (SingleScreen *screen = m_grid->getSingleScreen(window))
            screen->centerVideoSurface();
    }
    // Reached for a file that was not opened too, so progress, background and buttons are
    // refreshed in both cases.
    m_grid->setProgressValue(0);
    m_grid->clearBackgroundImages();
    emit freshPlaybackButtonStatus(hwnd);
}

void PlaybackWidget::onSlotShowSelectedFileInfo(QString filePath)
{
    if (!localTab())
        return;
    // An empty argument stands for the list's selected file.
    const QString path = filePath.isEmpty() ? m_localFiles->selectedFilePath() : filePath;
    const QFileInfo info(path);
    if (!info.isReadable()) {
        showMessage(tr("File is not exists!"));
        return;
    }
    const QString suffix = info.suffix();
    if (isPictureSuffix(suffix)) {
        if (SingleScreen *screen = m_grid->getSingleScreen(selectedWindow())) {
            screen->setBackgroundImage(path);
            screen->centerVideoSurface();
        }
        return;
    }
    if (suffix != QLatin1String("dav"))
        return;
    // startLocalPlayback returns early while the handle plays, so running play is stopped before
    // the new start. The start gets only a position; the file itself is read from the list's
    // selection.
    const int hwnd = m_grid->getWndHandle(0);
    if (playState(2, hwnd).running())
        onSlotStopPlayback();
    onSlotStartPlaybackByPos(0);
    // Asked again after the start, so that the buttons show what the engine reports even if
    // nothing was opened.
    const PlayState state = playState(2, hwnd);
    m_grid->setPlayButtonState(state.playing != 0, state.paused != 0, state.stepping != 0);
}

void PlaybackWidget::onSlotShowPlayWidgetControlBar()
{
    m_grid->clearBackgroundImages();
    m_localFiles->clearTable();
    m_grid->setPlaybackControlsVisible(true, m_tabs->currentIndex());
}

void PlaybackWidget::onSlotHidePlayWidgetControlBar()
{
    onSlotStopAllWndVideoPlaying();
    m_localFiles->clearTable();
    m_grid->setPlaybackControlsVisible(false, m_tabs->currentIndex());
}

void PlaybackWidget::onSlotPlaySeekingFunc(int pos)
{
    const int hwnd = m_grid->getWndHandle(0);
    // The position is a percentage and the player takes a fraction: 50 becomes 0.5. Without the
    // cast, integer division would turn 1 to 99 into 0.
    if (hwnd > 0)
        CCommon::instance()->SeekPlayFile(hwnd, float(pos) / 100.0f);
}
