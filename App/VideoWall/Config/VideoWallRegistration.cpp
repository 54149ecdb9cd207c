/*
 * Hands out lambdas that build the video wall's widgets, so callers need not know the concrete
 * classes; nothing is built until a factory is invoked.
 */
#include "VideoWallRegistration.h"

#include "NVDConfigWidget.h"
#include "TvWallCfg.h"
#include "TvWallSourceBindTable.h"
#include "TvWallViewScreen.h"

#include "Managers/VideoWallPages.h"

void registerVideoWallPages()
{
    TvWallPage::setFactory([](QWidget *parent) -> TvWallPage * {
        return new TvWallViewScreen(parent);
    });
    TvWallBindTable::setFactory([](QWidget *parent) -> TvWallBindTable * {
        return new TvWallSourceBindTable(parent);
    });
    VideoWallPages::setConfigPageFactory([](QWidget *parent) { return new TvWallCfg(parent); });
    VideoWallPages::setNodeDialogFactory([](int decoderId) -> QDialog * {
        // The dialog gets no parent here, so no widget owns it when it is returned.
        auto *dialog = new NVDConfigWidget;
        dialog->setDecoder(decoderId);
        return dialog;
    });
}
