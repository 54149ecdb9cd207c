// The PTZ panel's boxes side by side on a light panel, for a look by eye under Xvfb.
#include "Ptz/PointPatroWidget.h"
#include "Ptz/PresetPointWidget.h"
#include "Ptz/PtzBasicWidget.h"
#include "Ptz/PtzLineScanWidget.h"
#include "Ptz/TrackLocusWidget.h"
#include "Ptz/CruiseRouteTable.h"
#include "Ptz/AddCruisePointWidget.h"
#include "Ptz/ModifyCruisePoint.h"

#include "Records/LocusDBInfo.h"
#include "Records/PRESETPOINTBIND.h"
#include "Widgets/KitResources.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Builds one white window with three columns of PTZ boxes, fills them with a few made-up rows and
// runs the event loop until the window is closed. The rows are handed straight to the widgets, so
// no stored presets or paths are needed for them. Nothing is checked here; the result is judged by
// looking at it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    QWidget window;
    window.setStyleSheet(QStringLiteral("background:white;"));
    auto *row = new QHBoxLayout(&window);
    auto *left = new QVBoxLayout;
    left->addWidget(new PtzBasicWidget);
    auto *presets = new PresetPointWidget;
    presets->presetList()->addItem(QStringLiteral("Gate"), 1);
    left->addWidget(presets);
    left->addStretch();
    row->addLayout(left);
    auto *middle = new QVBoxLayout;
    auto *patrol = new PointPatroWidget;
    PRESETPOINTBIND a;
    a.presetPointId = 1;
    a.name = QStringLiteral("Gate");
    a.myTime = 10;
    PRESETPOINTBIND b = a;
    b.presetPointId = 2;
    b.name = QStringLiteral("Yard");
    b.myTime = 20;
    patrol->routeTable()->showBindings({a, b});
    // No channel is set on this panel, and without one its modify button stays disabled, so the
    // controls are switched on by hand to be seen in their enabled look.
    patrol->setControlsEnabled(true);
    middle->addWidget(new QLabel(QStringLiteral("point patrol")));
    middle->addWidget(patrol);
    middle->addWidget(new QLabel(QStringLiteral("linear scan")));
    middle->addWidget(new PtzLineScanWidget);
    auto *locus = new TrackLocusWidget;
    LocusDBInfo track;
    track.id = 1;
    track.name = QStringLiteral("Fence walk");
    track.device = QStringLiteral("1");
    locus->addLocusRow(&track);
    // The same record goes in again with an empty name, which shows how a track without a name is
    // drawn.
    track.name.clear();
    locus->addLocusRow(&track);
    middle->addWidget(new QLabel(QStringLiteral("track locus")));
    middle->addWidget(locus);
    row->addLayout(middle);
    auto *right = new QVBoxLayout;
    auto *add = new AddCruisePointWidget;
    // Qt::Widget clears the window type, so the dialog sits in the column as a plain child instead
    // of a window of its own.
    add->setWindowFlags(Qt::Widget);
    add->presetChoice()->addItem(QStringLiteral("Gate"), 1);
    right->addWidget(add);
    auto *modify = new ModifyCruisePoint;
    modify->setWindowFlags(Qt::Widget);
    modify->setBinding(1, QStringLiteral("Gate"), 10);
    right->addWidget(modify);
    right->addStretch();
    row->addLayout(right);
    window.resize(760, 520);
    window.show();
    return app.exec();
}
