#pragma once

// Shared by the wall-configuration tests: the decoder cache fed with output configurations
// as a decoder would answer, the drag data of the decoder output tree, and mouse helpers.

#include "WallScreenTest.h"

#include "DecodingTree.h"
#include "TvWallCombineCtrlBar.h"
#include "TvWallPoorCtrBar.h"
#include "TvWallRichScreen.h"
#include "TvWallSmallScreen.h"

#include "Database/SqlDeviceDatabase.h"
#include "Database/StoreCommon.h"
#include "Managers/SlaveManage.h"
#include "VideoWallBlocks/DragTexts.h"

#include <QTreeWidgetItem>

#include <optional>

namespace wallconfigtest {

struct Output
{
    int state;
    QByteArray id;
    QByteArray name;
};

// The decoder's answer to the cache's 1008: a configuration listing those outputs, or that
// count when it is given (a count the decoder should never send).
inline void giveOutputs(int decoderId, const QList<Output> &outputs,
                        std::optional<int> count = std::nullopt)
{
    auto *block = new char[sizeof(NvdVideoOutCfg)]();
    auto *config = reinterpret_cast<NvdVideoOutCfg *>(block);
    config->count = count ? *count : outputs.size();
    for (int i = 0; i < outputs.size() && i < 128; ++i) {
        NvdVideoOutEntry &entry = config->outputs[i];
        entry.state = outputs.at(i).state;
        std::memcpy(entry.id, outputs.at(i).id.constData(),
                    std::min<size_t>(sizeof entry.id, size_t(outputs.at(i).id.size())));
        std::strncpy(entry.name, outputs.at(i).name.constData(), sizeof entry.name - 1);
    }
    Korv_Proto_t r = registrytest::reply(LOT_Decode_GetVideoOutCfg, QString::number(decoderId), 0);
    r.rects = block;
    r.value = reinterpret_cast<intptr_t>(NvdDataManager::instance());
    registrytest::deliver(r);
}

inline std::unique_ptr<QMimeData> decodeDrag(const QString &key, const QString &text = QString())
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("Decode-text"), key.toUtf8());
    data->setText(text.isEmpty() ? key : text);
    return data;
}

inline std::unique_ptr<QMimeData> sceneOutput(int device, const QString &output)
{
    return decodeDrag(DecodeKey::decodeText(device, output, 1), output);
}

inline std::unique_ptr<QMimeData> splitOutput(int device, int number)
{
    return decodeDrag(DecodeKey::decodeText(device, QString::asprintf("%06d", number), 2));
}

inline QString workingScreens()
{
    QList<DecodingInfo> list;
    TvWallManage::instance()->getWorkingDecodings(list);
    QStringList screens;
    for (const DecodingInfo &d : list)
        screens << QString::number(d.screen);
    return screens.join(QLatin1Char(','));
}

inline QString keyOf(const QTreeWidgetItem *item)
{
    return item->data(0, DecodingTree::kKeyRole).toString();
}

inline void click(QWidget *widget, const QPoint &at)
{
    wallscreentest::press(widget, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    wallscreentest::press(widget, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

inline void dragAcross(QWidget *widget, const QPoint &from, const QPoint &to)
{
    wallscreentest::press(widget, from, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    wallscreentest::press(widget, to, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    wallscreentest::press(widget, to, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

// A decoder of the demo site, registered under that id.
inline DeviceInfo demoDecoder(int id, const char *name, int port, const QString &model,
                              int outputs)
{
    DeviceInfo d = registrytest::siteDevice(id, QString::fromLatin1(name), port,
                                            QStringLiteral("demo1234"), model);
    d.manufactory = 1;
    d.videoOutNum = outputs;
    return d;
}

// The fake engine behind the real facade, an empty registry and wall store, boxes recorded.
inline void startFakeSite()
{
    registrytest::installEngine<facadetest::FakeCoreEngine>();
    SqlDeviceDatabase::release();
    registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    wallscreentest::hookMessageBox();
    walltest::freshStore();
}

inline void stopFakeSite()
{
    wallscreentest::dropPosted();
    TvWallManage::destroyInstance();
    NvdDataManager::release();
    CDevManager::destroyInstance();
    SlaveManage::destroyInstance();
    CCommon::destroyInstance();
}

} // namespace wallconfigtest
