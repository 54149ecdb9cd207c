/*
 * Prepares the current folder as a ready demo site: it fills the device, face server, plan, wall,
 * visitor, map and log stores and writes a few config values and picture files. seedDemo is the
 * entry and runs the steps one after another; a step that returns false stops the run, and what
 * earlier steps wrote stays. The steps pass little to each other directly: they meet in the
 * stores, so devices come first and later steps find their ids by name through seededDeviceId. The
 * wall and the plan view must likewise exist before the task plan that refers to them. The manager
 * singletons are shared state too, and many steps destroy the one they used before returning.
 */
#include "DemoSeed.h"

#include "DemoTheme.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlEMapDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "GlobalDataCenter.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "NodeKey.h"
#include "Records/FaceLibraryRef.h"
#include "Records/PersonDBInfo.h"
#include "Widgets/KitResources.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstring>
#include <iterator>
#include <memory>

namespace {

const int kFaceLayout = 2;
// The camera whose channel the demo face server analyses, and the face alarm family.
const char kFaceCamera[] = "cam-gate";
// Channels count from 1 in the records seeded here; the zero-based form appears in the download
// and capture file names.
const int kFaceChannel = 1;
const int kFaceFamily = 150;
const int kPictureSource = 1;
// The same node kind that seedAlarmSubscriptions passes as 1 for a video channel.
const int kVideoChannelNode = 1;
// The group seedFaceChannel saves its subscription under; seedAlarmSubscriptions uses the device's
// own group instead.
const int kSubscriptionGroup = 1;
// The decoder that answers the sub-station requests, and the id its sub-station gets.
// The sub-station is a decoder the registry does not hold: the engine answers a login to an
// address it already holds with that device, so a registered one would never log in as 10001.
const char kSubStationDevice[] = "sub-east";
const int kSubStationId = 10001;

// Hands over the root object on success and leaves *root untouched on failure. A text that does
// not parse gives a null document, for which isObject is false, so one test covers both broken
// JSON and a root that is not an object.
bool readJson(const QString &path, QJsonObject *root, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // The parse error is kept for the message below; the decision itself rests on isObject.
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parse.errorString());
        return false;
    }
    *root = document.object();
    return true;
}

// The lookup ignores case, so "Hik" and "hik" both give VENDOR_HIK. An unknown or missing vendor
// gives 0 and does not stop the seeding.
int vendorKind(const QString &vendor)
{
    static const QMap<QString, int> kinds{{QStringLiteral("tq"), VENDOR_TQ},
        {QStringLiteral("dahua"), VENDOR_DAHUA}, {QStringLiteral("hik"), VENDOR_HIK},
        {QStringLiteral("xm"), VENDOR_XM}, {QStringLiteral("tvt"), VENDOR_TVT},
        {QStringLiteral("onvif"), VENDOR_ONVIF}, {QStringLiteral("lg"), VENDOR_LG}};
    return kinds.value(vendor.toLower(), 0);
}

// Accepts 1 to 65535. A missing "port" key reads as 0 through toInt, so a config without a port is
// caught here as well.
bool validPort(int port)
{
    return port > 0 && port < 65536;
}

// Turns the entries of the devsim config into registry devices. An entry without the "registered"
// key counts as registered; one that says false is skipped before its name and port are checked.
// The first entry without a name or a usable port ends the step.
bool seedDevices(const DemoSeedOptions &options, QString *error)
{
    QJsonObject root;
    if (!readJson(options.devsimConfig, &root, error))
        return false;
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    if (devices.isEmpty()) {
        *error = QStringLiteral("%1 names no device").arg(options.devsimConfig);
        return false;
    }
    CDevManager::setLogoutPauseMs(0);
    CDevManager *registry = CDevManager::instance();
    for (const QJsonValue &value : devices) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        // A station of its own on the site (the sub-station) stays out of this registry.
        if (!entry.value(QStringLiteral("registered")).toBool(true))
            continue;
        // A port the caller passes for this name wins over the one in the config, which serves as
        // the default.
        const int port = options.devicePorts.value(name,
            entry.value(QStringLiteral("port")).toInt());
        if (name.isEmpty() || !validPort(port)) {
            *error = QStringLiteral("device \"%1\" has no fixed port").arg(name);
            return false;
        }
        const QJsonObject description = entry.value(QStringLiteral("description")).toObject();
        const bool decoder = entry.value(QStringLiteral("class")).toString()
            == QLatin1String("decoder");
        DeviceInfo device;
        device.deviceId = registry->newDeviceId();
        device.name = name;
        device.ip = QStringLiteral("127.0.0.1");
        device.port = port;
        device.user = entry.value(QStringLiteral("user")).toString();
        device.passwd = entry.value(QStringLiteral("password")).toString();
        // Each device gets a group of its own. The plan view's bindings and the alarm
        // subscriptions read this id back from the store, so it has to be set before addDevice.
        device.myGroup = registry->newGroupId();
        device.seqNum = description.value(QStringLiteral("identity1")).toString();
        device.manufactory = vendorKind(entry.value(QStringLiteral("vendor")).toString());
        device.addingMode = 1;
        // Whatever is not called "decoder" gets class 1, a missing class included. seededEncoders
        // picks by this value, so it decides which devices get alarm subscriptions and motion
        // plans.
        device.devclass = decoder ? 2 : 1;
        // The model name comes from "model" and falls back to the description's "identity2" when
        // that key is missing or not a string.
        device.devstyle = entry.value(QStringLiteral("model"))
                              .toString(description.value(QStringLiteral("identity2")).toString());
        // These counts drive later loops: a device with 4 channels and 2 inputs gets six
        // subscription entries and four motion plans.
        device.videoInNum = entry.value(QStringLiteral("channels")).toInt();
        device.videoOutNum = entry.value(QStringLiteral("outputs")).toInt();
        device.alarmInNum = entry.value(QStringLiteral("alarmInputs")).toInt();
        device.alarmOutNum = entry.value(QStringLiteral("alarmOutputs")).toInt();
        registry->addDevice(device, true);
    }
    // The later steps read the devices through SqlDeviceDatabase, not through this registry;
    // seedDemoGroup asks for a new instance.
    CDevManager::destroyInstance();
    return true;
}

// The gate camera's channel as a picture source of the face server, in every library of the
// facesim config, and subscribed for the face alarms at every hour of the week, so that its
// captures and hits reach the "Face Match" page.
bool seedFaceChannel(const QJsonObject &facesim, int serverId, QString *error)
{
    // Looks the camera up in the device store, so seedDevices must have run; 0 means no device of
    // that name.
    const int camera = seededDeviceId(QLatin1String(kFaceCamera));
    if (camera == 0) {
        *error = QStringLiteral("the face channel needs the device \"%1\"")
                     .arg(QLatin1String(kFaceCamera));
        return false;
    }
    VerifyServerChannel channel;
    channel.name = QLatin1String(kFaceCamera);
    channel.device = QString::number(camera);
    channel.channel = kFaceChannel;
    channel.srctype = kPictureSource;
    channel.serverid = serverId;
    // Walks the config's groups from first to last and prepends each: groups A, B, C end up as C,
    // B, A, which leaves A in the last place.
    for (const QJsonValue &value : facesim.value(QStringLiteral("groups")).toArray()) {
        const QJsonObject group = value.toObject();
        FaceLibraryRef library;
        const QByteArray id = group.value(QStringLiteral("group_id")).toString().toUtf8();
        const QByteArray name = group.value(QStringLiteral("group_name")).toString().toUtf8();
        std::strncpy(library.id, id.constData(), sizeof library.id - 1);
        std::strncpy(library.name, name.constData(), sizeof library.name - 1);
        library.threshold = group.value(QStringLiteral("threshold")).toInt();
        // A picture channel's faces are identified against the last library bound to it, so
        // the first library of the config (the guests) goes last.
        channel.libraries.prepend(library);
    }
    // Catches a missing or empty "groups" array before the channel is stored, since a face channel
    // needs at least one library to compare with.
    if (channel.libraries.isEmpty()) {
        *error = QStringLiteral("the facesim config names no library");
        return false;
    }
    if (!SqlVerifyServDatabase::instance()->addVerifyChannel(channel)) {
        *error = QStringLiteral("the face channel could not be stored");
        return false;
    }

    // Saves the face family alone under group 1. seedAlarmSubscriptions later saves the same
    // camera channel under the device's own group with a longer list of kinds, which also holds
    // 150.
    AlarmSubscribeManage::instance()->saveSubscribe(kSubscriptionGroup,
                                                    faceSubscription(camera, kFaceChannel));
    AlarmSubscribeManage::destroyInstance();
    return true;
}

// Stores the face server with the first account of the facesim config, then binds the gate
// camera's channel to it. The order matters because the channel record carries the server's id.
bool seedFaceServer(const DemoSeedOptions &options, QString *error)
{
    QJsonObject root;
    if (!readJson(options.facesimConfig, &root, error))
        return false;
    // On an empty or missing "users" array first() gives an undefined value, which becomes an
    // empty object; the empty user name is then refused below.
    const QJsonObject user = root.value(QStringLiteral("users")).toArray().first().toObject();
    VerifyServerInfo server;
    server.name = QStringLiteral("facesim");
    server.ip = QStringLiteral("127.0.0.1");
    // A facesimPort of 0 or less means that the caller gave none, and the config's port is used.
    server.port = options.facesimPort > 0 ? options.facesimPort
                                          : root.value(QStringLiteral("port")).toInt();
    server.user = user.value(QStringLiteral("username")).toString();
    server.pass = user.value(QStringLiteral("password")).toString();
    server.mark = QStringLiteral("demo face server");
    if (!validPort(server.port) || server.user.isEmpty()) {
        *error = QStringLiteral("%1 names no port or user").arg(options.facesimConfig);
        return false;
    }
    if (!SqlVerifyServDatabase::instance()->addVerifyServer(server)) {
        *error = QStringLiteral("the face server could not be stored");
        return false;
    }
    // The id is read from the record after addVerifyServer has taken it, so this call cannot move
    // above the store call.
    return seedFaceChannel(root, server.id, error);
}

// The plan view "Demo": the cameras' first channels and the recorder's first two, main
// stream, one window each, so that a monitor page shows the site at once.
bool seedDemoPlanView(QString *error)
{
    // Loads the devices once and indexes them by name, as four windows look them up. If two
    // devices shared a name, the one with the later key would win here, while seededDeviceId
    // returns the first.
    QMap<int, DeviceInfo> devices;
    SqlDeviceDatabase::instance()->loadDevices(devices);
    QMap<QString, DeviceInfo> byName;
    for (const DeviceInfo &device : qAsConst(devices))
        byName.insert(device.name, device);
    // One row per window, in window order. The view's window count and the loop bound below are
    // both 4 and must follow when a row is added or removed.
    const struct { const char *device; int channel; } windows[] = {
        {"cam-gate", 1}, {"cam-lobby", 1}, {"nvr-main", 1}, {"nvr-main", 2}};
    PlanViewDatabase store;
    if (!store.openDatabase()) {
        *error = QStringLiteral("the plan-view store cannot be opened");
        return false;
    }
    // The tables have to exist before the first row goes in, because this may be a new store file.
    store.createTables();
    PlanViewDBInfo view;
    // The id is fixed, not drawn from the store: the bindings below use it, and seedDemoTaskPlan
    // names this view as 1. Change both places together.
    view.planviewId = 1;
    view.name = QStringLiteral("Demo");
    view.wndNum = 4;
    view.switchState = 0;
    view.demo = QStringLiteral("the demo site's cameras");
    if (!store.addPlanView(view)) {
        *error = QStringLiteral("the plan view \"Demo\" could not be stored");
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const QString name = QLatin1String(windows[i].device);
        if (!byName.contains(name)) {
            *error = QStringLiteral("the plan view \"Demo\" needs the device \"%1\"").arg(name);
            return false;
        }
        ChannelBindDBInfo bind;
        // Windows count from 1 while the table counts from 0, so row 3, the recorder's channel 2,
        // lands in window 4.
        bind.wndIndex = i + 1;
        bind.deviceId = byName.value(name).deviceId;
        bind.planViewId = view.planviewId;
        bind.groupid = byName.value(name).myGroup;
        bind.waynum = windows[i].channel;
        bind.frameType = 0;
        bind.playTime = 10;
        if (!store.addChannelBind(bind)) {
            *error = QStringLiteral("the plan view \"Demo\" could not be stored");
            return false;
        }
    }
    return true;
}

// A wall through the wall store's working set, as the wall wizard stores one; its id.
int seedWall(const QString &name, int master, int rows, int cols,
             const QList<DecodingInfo> &decodings, const QList<VirtualScreenInfo> &screens)
{
    TvWallManage *walls = TvWallManage::instance();
    // The setters below build up one working wall inside the manager, which saveCurrentTvWall then
    // writes. The mode and the current wall are chosen first so that the setters have the right
    // one to fill.
    walls->setEditMode(1);
    walls->setCurrentData(0);
    walls->setCurrentTvWallTexts(name, QString());
    walls->setCurrentTvWallActive(true);
    // The first argument is the number of cells: "Main wall" with 1 row and 2 columns passes 2, 1,
    // 2.
    walls->setCurrentTvWallLayout(rows * cols, rows, cols);
    walls->setCurrentTvWallMaster(master);
    for (const DecodingInfo &decoding : decodings)
        walls->putWorkingDecoding(decoding);
    walls->setWorkingVirtualScreens(screens);
    // A negative result is a failure. It is turned into 0, the same value as for a wall that is
    // not found, and seedDemoWalls tests for both with <= 0.
    if (walls->saveCurrentTvWall() < 0)
        return 0;
    // The id comes from reading the walls back and comparing names, not from the save's result.
    // Wall names must therefore be unique, since the first match is returned.
    QList<TvWallInfo> stored;
    walls->getTvWalls(stored);
    for (const TvWallInfo &wall : qAsConst(stored)) {
        if (QString::fromUtf8(wall.name) == name)
            return wall.id;
    }
    return 0;
}

// Describes one decoder output shown in one cell. Cells count from 1 and columns from 0: cell 2
// gives screen 2 and column 1. The row is fixed at 0, so this helper fits walls of a single row.
// An empty screenId is used for a wall without virtual screens.
DecodingInfo demoDecoding(int device, const QString &output, int channel, int cell,
                          const QString &screenId)
{
    DecodingInfo decoding;
    decoding.deviceid = device;
    decoding.channel = channel;
    store::setFieldText(decoding.decodeid, output);
    decoding.screen = cell;
    decoding.row = 0;
    decoding.col = cell - 1;
    store::setFieldText(decoding.screenID, screenId);
    return decoding;
}

// A virtual screen of full height whose id also serves as its name. The demo's two screens span 0
// to 4096 and 4096 to 8192, so they meet at the middle without a gap. The top edge is left as the
// new record has it.
VirtualScreenInfo demoScreen(const QString &screenId, int left, int right)
{
    VirtualScreenInfo screen;
    store::setFieldText(screen.screenID, screenId);
    store::setFieldText(screen.name, screenId);
    screen.left = left;
    screen.right = right;
    screen.bottom = 8192;
    store::setFieldText(screen.bgColor, QStringLiteral("#000000"));
    return screen;
}

// The encoders (cameras and recorders) of the seeded site, by id.
QList<DeviceInfo> seededEncoders()
{
    // QMap iterates in key order, so the list comes out the same for the same store, and with it
    // the numbering in seedMotionPlan.
    QMap<int, DeviceInfo> devices;
    SqlDeviceDatabase::instance()->loadDevices(devices);
    QList<DeviceInfo> encoders;
    for (const DeviceInfo &device : qAsConst(devices)) {
        // Class 1 is what seedDevices gives to a device that is not a decoder.
        if (device.devclass == 1)
            encoders.append(device);
    }
    return encoders;
}

// Every alarm kind of every camera and recorder armed all week in the subscription store, so
// that the alarms the demo devices raise pass the alarm gate from the first minute: video
// loss, motion, video block and the intelligent families (faces, blacklist hits) on each
// video channel, the alarm input's alarm on each input.
bool seedAlarmSubscriptions(QString *error)
{
    // The plans seeded later rely on this list: 3 is the kind of the motion plans, 4 that of
    // "Lobby video block", and 150 is kFaceFamily. A kind left out gets no schedule in these
    // entries.
    static const QList<int> channelKinds = {2, 3, 4, 50, 75, 100, 150, 180, 200};
    static const QList<int> inputKinds = {5};
    // One node (1 video channel, 2 alarm input) armed for the kinds all week.
    const auto armed = [](const DeviceInfo &device, int way, int nodeKind,
                          const QList<int> &kinds) {
        AlarmSubscribeInfo entry;
        entry.deviceId = device.deviceId;
        entry.wayNum = way;
        entry.nodeKind = nodeKind;
        entry.state = 1;
        for (const int kind : kinds) {
            AlarmParameterInfo parameter;
            parameter.alarmType = kind;
            // One byte per slot of the week, each set to the armed value. The map's key repeats
            // the kind held in the parameter, and the two must agree.
            parameter.schedule = QByteArray(kWeekScheduleBytes, char(kScheduleArmed));
            entry.schedules.insert(kind, parameter);
        }
        return entry;
    };
    AlarmSubscribeManage *store = AlarmSubscribeManage::instance();
    // Success is 0 here, unlike the stores in this code that return a bool.
    if (store->createTables() != 0) {
        *error = QStringLiteral("the alarm subscription store cannot be opened");
        AlarmSubscribeManage::destroyInstance();
        return false;
    }
    for (const DeviceInfo &device : seededEncoders()) {
        // Video channels and alarm inputs are both numbered from 1 and told apart by the node
        // kind: channel 1 is way 1 of kind 1, input 1 is way 1 of kind 2. A device with a count of
        // 0 adds nothing.
        for (int way = 1; way <= device.videoInNum; ++way)
            store->saveSubscribe(device.myGroup, armed(device, way, 1, channelKinds));
        for (int input = 1; input <= device.alarmInNum; ++input)
            store->saveSubscribe(device.myGroup, armed(device, input, 2, inputKinds));
    }
    // The failure path above drops the instance too, so both ways out leave no manager behind for
    // the next step.
    AlarmSubscribeManage::destroyInstance();
    return true;
}

// The plans "Demo motion <channel>": a motion alarm of any camera or recorder channel is an
// alarm of the highest level, all week, and pops up the live video of its own channel. A plan
// pops up every channel it links, so each channel has a plan of its own.
bool seedMotionPlan(QString *error)
{
    EventPlanManage *plans = EventPlanManage::instance();
    // Gathers the failure exit in one place: it sets the message, drops the manager and returns
    // false. A plain return after this point would leave the manager alive for the next step.
    const auto fail = [error](const QString &why) {
        *error = why;
        EventPlanManage::destroyInstance();
        return false;
    };
    if (plans->openDatabase() != 0)
        return fail(QStringLiteral("the event plan store cannot be opened"));
    // The stored plans, such as the two disk plans of seedDemoEventPlans, are loaded before a new
    // number is asked for below.
    plans->loadAll();
    // The rows go straight to the store, past the manager's cache: number the plans here.
    const int firstPlan = plans->newPlanId();
    QList<EPChannelInfo> sources;
    QList<EPLinkChannelInfo> links;
    for (const DeviceInfo &device : seededEncoders()) {
        for (int way = 1; way <= device.videoInNum; ++way) {
            EventPlanInfo plan;
            // Each plan adds one entry to sources, so the list's size is the number of plans made
            // so far. With a first number of 3 the plans become 3, 4, 5. The append further down
            // must stay one per plan or numbers would repeat or skip.
            plan.id = firstPlan + sources.size();
            const QString name = QStringLiteral("Demo motion %1-%2").arg(device.name).arg(way);
            // qstrncpy cuts a name that is too long and still ends it with a zero byte.
            qstrncpy(plan.name, name.toUtf8().constData(), sizeof plan.name);
            plan.alarmType = 3;
            plan.level = 0;
            plan.active = 1;
            std::memset(plan.time.bytes, WeekSchedule::kArmed, sizeof plan.time.bytes);
            qstrncpy(plan.description, "motion on the demo site pops up its camera",
                     sizeof plan.description);
            // The plan row is written at once, while its source and link rows are collected and
            // written after the loop. A failure there leaves the plan rows in the store.
            if (plans->insertPlanRow(plan) != 0)
                return fail(QStringLiteral("the plan \"%1\" could not be stored").arg(name));
            EPChannelInfo source;
            source.id = sources.size() + 1;
            // parentSN ties the source to its plan; the link below carries the same number.
            source.parentSN = plan.id;
            source.channelId = nodeKey(device.deviceId, way, 1);
            source.deviceId = device.deviceId;
            source.num = way;
            source.alarmType = plan.alarmType;
            sources.append(source);
            EPLinkChannelInfo link;
            link.id = links.size() + 1;
            link.parentSN = plan.id;
            // The link points at the channel the alarm came from, which makes a camera pop up its
            // own picture.
            link.channelId = source.channelId;
            link.deviceId = device.deviceId;
            link.num = way;
            link.link = EPLinkChannelInfo::Live;
            links.append(link);
        }
    }
    // The || means that the links are not written when the sources fail. Both calls return 0 on
    // success.
    if (plans->insertSourceRows(sources) != 0 || plans->insertLinkChannelRows(links) != 0)
        return fail(QStringLiteral("the demo motion plans could not be stored"));
    EventPlanManage::destroyInstance();
    return true;
}

// Event plans of the recorder's disk alarms, so that the Event Center sorts them: a full disk
// is of the Alarm level (plan level 0), a disk error Normal (plan level 2). Armed all week,
// with no links: they only give the events their levels.
bool seedDemoEventPlans(QString *error)
{
    QMap<int, DeviceInfo> devices;
    SqlDeviceDatabase::instance()->loadDevices(devices);
    int recorder = 0;
    for (const DeviceInfo &device : qAsConst(devices)) {
        if (device.name == QLatin1String("nvr-main"))
            recorder = device.deviceId;
    }
    // Device ids are above 0 for a device that exists, so 0 still means that the recorder was not
    // found.
    if (recorder == 0) {
        *error = QStringLiteral("the event plans need the device \"nvr-main\"");
        return false;
    }
    // The store file is deleted before the manager is asked for, so the manager starts with no
    // plans. Running this step after seedMotionPlan or seedSwitchedOffPlan would delete their
    // plans.
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    EventPlanManage *plans = EventPlanManage::instance();
    const struct { const char *name; int alarmType; int level; } rows[] = {
        {"Recorder disk full", 20, 0}, {"Recorder disk error", 21, 2}};
    for (const auto &row : rows) {
        plans->resetCurrentPlan();
        // The id is known as soon as the working plan is reset, before anything is saved, and the
        // source row needs it as its parent.
        const int id = plans->currentPlanId();
        plans->setCurrentAlarmType(row.alarmType);
        plans->setCurrentLevel(row.level);
        plans->setCurrentActive(true);
        unsigned char week[672];
        std::memset(week, 0xAF, sizeof week);
        plans->setCurrentSchedule(week);
        // The working plan is copied out, given its name and put back. Taking the copy after the
        // setters keeps the kind, level, active flag and schedule they have just set; an older
        // copy would overwrite them.
        EventPlanInfo plan;
        plans->getCurrentPlan(plan);
        store::setFieldText(plan.name, QString::fromLatin1(row.name));
        plans->setCurrentPlan(plan);
        // The disk alarms come on the recorder's first channel.
        EPChannelInfo source;
        source.parentSN = id;
        source.deviceId = recorder;
        source.num = 1;
        source.channelId = nodeKey(recorder, 1, 1);
        source.alarmType = row.alarmType;
        // The recorder's channel is the one source of the plan, and no link is set.
        plans->setCurrentSources({source});
        plans->saveNewPlan();
    }
    EventPlanManage::destroyInstance();
    return true;
}

// The plan "Lobby video block", switched off: a blocked lobby camera in office hours is of
// the Normal level and pops up the gate camera. The plan list shows it beside the others.
bool seedSwitchedOffPlan(QString *error)
{
    const int lobby = seededDeviceId(QStringLiteral("cam-lobby"));
    const int gate = seededDeviceId(QStringLiteral("cam-gate"));
    if (lobby == 0 || gate == 0) {
        *error = QStringLiteral("the plan \"Lobby video block\" needs cam-lobby and cam-gate");
        return false;
    }
    // Asks for a manager again after seedMotionPlan destroyed its own, and works through the
    // current plan as seedDemoEventPlans does.
    EventPlanManage *plans = EventPlanManage::instance();
    plans->resetCurrentPlan();
    const int id = plans->currentPlanId();
    EventPlanInfo plan;
    // Starts from the plan that resetCurrentPlan prepared, so the fields not set below, the id
    // among them, go back unchanged.
    plans->getCurrentPlan(plan);
    store::setFieldText(plan.name, QStringLiteral("Lobby video block"));
    store::setFieldText(plan.description, QStringLiteral("office hours, switched off"));
    plan.alarmType = 4;
    plan.level = 2;
    // The plan is complete apart from this flag, so it shows up in the list without being in
    // force.
    plan.active = 0;
    // Quarters count from midnight: 32 / 4 is 8:00 and 72 / 4 is 18:00. The upper bound is
    // exclusive, so quarters 32 to 71 are armed, 40 on each of the five days.
    for (int day = 1; day <= 5; ++day) {
        for (int quarter = 32; quarter < 72; ++quarter)
            plan.time.setArmed(day, quarter, true);
    }
    plans->setCurrentPlan(plan);
    EPChannelInfo source;
    source.parentSN = id;
    source.deviceId = lobby;
    source.num = 1;
    source.channelId = nodeKey(lobby, 1, 1);
    source.alarmType = plan.alarmType;
    plans->setCurrentSources({source});
    // Source and link differ here: the alarm comes from the lobby camera, but the link names the
    // gate camera. In the motion plans both are the same channel.
    EPLinkChannelInfo link;
    link.parentSN = id;
    link.deviceId = gate;
    link.num = 1;
    link.channelId = nodeKey(gate, 1, 1);
    link.link = EPLinkChannelInfo::Live;
    plans->setCurrentLinkChannels({link});
    plans->saveNewPlan();
    EventPlanManage::destroyInstance();
    return true;
}

// The default role the first account joins and one narrower role for the operators' desk;
// no user, so the first start still asks for the first account.
bool seedDemoRoles(QString *error)
{
    // The rights are a bit mask. 0x3fff sets bits 0 to 13; 0x200f sets bits 0 to 3 and bit 13, so
    // the first role covers each right of the second.
    const struct { const char *name; int right; const char *mark; } roles[] = {
        {"Administrator", 0x3fff, "system administrator"},
        {"Operators", 0x200f, "live view, playback, alarms, logs and downloads"}};
    SqlLogDatabase *store = SqlLogDatabase::instance();
    for (const auto &seeded : roles) {
        RoleInfo role;
        store::setFieldText(role.name, QLatin1String(seeded.name));
        store::setFieldText(role.mark, QLatin1String(seeded.mark));
        role.right = seeded.right;
        if (!store->addRole(role)) {
            *error = QStringLiteral("the role \"%1\" could not be stored")
                         .arg(QLatin1String(seeded.name));
            // Released on the failure path as well as at the end, so that the log store is not
            // held open between steps.
            SqlLogDatabase::release();
            return false;
        }
    }
    SqlLogDatabase::release();
    return true;
}

// The visitor gate opens through alarm output 1 of the gate camera.
bool seedGateDevice(QString *error)
{
    // Uses the camera constant of the face channel, so the gate and the face recognition stay on
    // the same device.
    const int gate = seededDeviceId(QLatin1String(kFaceCamera));
    if (gate == 0) {
        *error = QStringLiteral("the visitor gate needs the device \"%1\"")
                     .arg(QLatin1String(kFaceCamera));
        return false;
    }
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    // This step writes the device id alone; the output number is not part of what it stores.
    config.setValue(ConfigKeys::gateDevice, gate);
    config.sync();
    return true;
}

} // namespace

// The demo's split decoder as a sub-station, with the demo site's own account; no channel and
// no user, so the registry's login timer only logs it in.
bool seedDemoSubStation(const DemoSeedOptions &options, QString *error)
{
    QJsonObject root;
    if (!readJson(options.devsimConfig, &root, error))
        return false;
    // Stays empty when the config holds no such device, which is what the check after the loop
    // looks for.
    QJsonObject decoder;
    for (const QJsonValue &value : root.value(QStringLiteral("devices")).toArray()) {
        if (value.toObject().value(QStringLiteral("name")).toString()
            == QLatin1String(kSubStationDevice))
            decoder = value.toObject();
    }
    // As in seedDevices, a port passed by the caller wins over the config's.
    const int port = options.devicePorts.value(QLatin1String(kSubStationDevice),
                                               decoder.value(QStringLiteral("port")).toInt());
    // Both tests are needed: the caller may pass a port for a device the config does not hold, and
    // then there would be no account to log in with.
    if (decoder.isEmpty() || !validPort(port)) {
        *error = QStringLiteral("%1 names no device \"%2\" with a fixed port")
                     .arg(options.devsimConfig, QLatin1String(kSubStationDevice));
        return false;
    }
    SlaveStationInfo station;
    station.id = kSubStationId;
    store::setFieldText(station.name, QStringLiteral("Demo station"));
    store::setFieldText(station.ip, QStringLiteral("127.0.0.1"));
    station.port = port;
    store::setFieldText(station.user, decoder.value(QStringLiteral("user")).toString());
    store::setFieldText(station.password, decoder.value(QStringLiteral("password")).toString());
    store::setFieldText(station.remark, QStringLiteral("demo sub-station"));
    SlaveManage *slaves = SlaveManage::instance();
    // The station goes through the manager's edit record: clear it, set the mode, fill it, save
    // it. Clearing once more afterwards leaves no demo data, password included, in that record.
    slaves->clearEdit();
    slaves->setEditMode(1);
    slaves->setEditSlave(station);
    slaves->saveEditSlave();
    slaves->clearEdit();
    SlaveManage::destroyInstance();
    return true;
}

// The walls of the demo: "Main wall" on the scene decoder dec-wall, two virtual screens side
// by side (dec-wall's starting matrix in devsim's demo config holds the same two), and
// "Split wall" on the split-mode decoder dec-split.
bool seedDemoWalls(QString *error)
{
    // Decoders are found by name like the cameras, so both names must be in the devsim config as
    // registered devices.
    const int wallDecoder = seededDeviceId(QStringLiteral("dec-wall"));
    const int splitDecoder = seededDeviceId(QStringLiteral("dec-split"));
    if (wallDecoder <= 0 || splitDecoder <= 0) {
        *error = QStringLiteral("the demo walls need the decoders dec-wall and dec-split");
        return false;
    }
    TvWallManage *walls = TvWallManage::instance();
    // This manager is not destroyed here: seedDemoTaskPlan goes on with the same open instance,
    // and seedDemo drops it at the end.
    walls->openDatabase();
    // The screen ids tie the parts together: output "OUT-1" feeds screen "1" in the left half and
    // "OUT-2" feeds screen "2" in the right half. Decoder channels count from 0 and cells from 1.
    const int main = seedWall(
        QStringLiteral("Main wall"), wallDecoder, 1, 2,
        {demoDecoding(wallDecoder, QStringLiteral("OUT-1"), 0, 1, QStringLiteral("1")),
         demoDecoding(wallDecoder, QStringLiteral("OUT-2"), 1, 2, QStringLiteral("2"))},
        {demoScreen(QStringLiteral("1"), 0, 4096), demoScreen(QStringLiteral("2"), 4096, 8192)});
    // This wall has no master decoder, no virtual screens and empty screen ids; its decoder
    // appears in the decoding alone.
    const int split = seedWall(
        QStringLiteral("Split wall"), 0, 1, 1,
        {demoDecoding(splitDecoder, QStringLiteral("OUT-1"), 0, 1, QString())}, {});
    if (main <= 0 || split <= 0) {
        *error = QStringLiteral("the demo walls could not be stored");
        return false;
    }
    QList<GridItemInfo> items;
    // One grid item per virtual screen of "Main wall": cell 0 belongs to screen "1", cell 1 to
    // screen "2". The texts must match the ids given to demoScreen above.
    for (int cell = 0; cell < 2; ++cell) {
        GridItemInfo item;
        item.tvSN = main;
        item.col = cell;
        item.indxx = cell;
        store::setFieldText(item.screenID, QString::number(cell + 1));
        items.append(item);
    }
    walls->saveGridItems(main, items);
    return true;
}

// The profile page's organisations and persons: facesim's demo persons, as guests of two
// organisations and on the blacklist, without a picture or a feature (the engine offers none).
bool seedDemoProfiles(QString *error)
{
    const int company = 1;
    const int reception = 2;
    // Used as the organisation of the persons on the blacklist. No organisation record is added
    // for it, unlike the two above.
    const int blacklist = -1;
    const struct { const char *name; int sex; int org; const char *certificate; } persons[] = {
        {"Alice Martin", 1, reception, "D-1001"},
        {"Bruno Keller", 0, reception, "D-1002"},
        {"Chen Wei", 0, company, "D-1003"},
        {"Dana Roth", 1, blacklist, "D-2001"},
        {"Emil Novak", 0, blacklist, "D-2002"}};
    SqlVisitorDatabase *store = SqlVisitorDatabase::instance();
    // The parent comes first: "Reception" is placed under the company's id. If the company fails,
    // && skips the second call.
    bool stored = store->addOrg(QStringLiteral("Demo company"), company, 0) == 0
                  && store->addOrg(QStringLiteral("Reception"), reception, company) == 0;
    // Drawn once and then counted up, so five persons get five consecutive ids.
    int personId = store->getNextPersonId();
    for (const auto &seeded : persons) {
        auto person = std::make_unique<PersonDBInfo>();
        person->personId = personId++;
        store::setFieldText(person->name, QLatin1String(seeded.name));
        person->sex = seeded.sex;
        person->org = seeded.org;
        person->type = 1;
        store::setFieldText(person->certificate, QLatin1String(seeded.certificate));
        store::setFieldText(person->company, QStringLiteral("Demo company"));
        // After the first failure the flag stays false and the remaining persons are not stored.
        // The error is set once, after the store has been released.
        stored = stored && store->addPerson(*person, 0) == 0;
    }
    SqlVisitorDatabase::release();
    if (!stored)
        *error = QStringLiteral("the demo organisations and persons could not be stored");
    return stored;
}

// One visit of each type today, before the seeding moment, under facesim's demo persons, so
// the visitor window's records page shows rows at once.
bool seedDemoVisits(QString *error)
{
    const struct { const char *name; int passReason; const char *reason; } visits[] = {
        {"Alice Martin", 1, "Meeting at reception"},
        {"Bruno Keller", 2, "Delivery of parts"},
        {"Chen Wei", 3, "Maintenance visit"},
        {"Dana Roth", 4, "No appointment"}};
    // The time comes from lumora's clock, like the other times relative to now in this code, so
    // the demo data agree on what today is.
    const QDateTime now = lumora::clock().localNow();
    const QDateTime midnight(now.date(), QTime(0, 0));
    const qint64 sinceMidnight = midnight.secsTo(now);
    SqlVisitorDatabase *store = SqlVisitorDatabase::instance();
    int step = 0;
    for (const auto &seeded : visits) {
        auto visit = std::make_unique<VisitorRegisterInfo>();
        store::setFieldText(visit->name, QLatin1String(seeded.name));
        visit->passReason = seeded.passReason;
        store::setFieldText(visit->visitReason, QLatin1String(seeded.reason));
        // Spreads the visits over the day so far, at 1/5 to 4/5 of it. At 10:00, 36000 seconds
        // after midnight, they fall at 2:00, 4:00, 6:00 and 8:00. Dividing by 5 for four visits
        // keeps the last one before now.
        const QDateTime time = midnight.addSecs(sinceMidnight * ++step / 5);
        store::setFieldText(visit->visitTime, time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        store->addVisitor(*visit);
    }
    // Success is judged by reading the visits back, one pass reason at a time. The four reasons
    // must stay distinct, or a visit would be counted twice.
    VisitorDBInfo filter;
    int stored = 0;
    for (const auto &seeded : visits) {
        filter.passReason = seeded.passReason;
        VisitorDBInfo *rows = nullptr;
        int count = 0;
        store->getVisitors(filter, &rows, &count);
        stored += count;
        // The rows were allocated by the store, so they go back through its own release function
        // with the same count.
        SqlVisitorDatabase::freeQueryBuffer(rows, count);
    }
    SqlVisitorDatabase::release();
    // Matches the four rows of the table above. A store that already held visits of these types
    // would give a larger sum and fail, so the step expects an empty one.
    if (stored != 4) {
        *error = QStringLiteral("the demo visits could not be stored");
        return false;
    }
    return true;
}

// A Tuesday task of the plan view "Demo" on screen "1" of "Main wall".
bool seedDemoTaskPlan(QString *error)
{
    // Needs the wall from seedDemoWalls and view 1 from seedDemoPlanView, so it runs after both.
    QList<TvWallInfo> walls;
    TvWallManage::instance()->getTvWalls(walls);
    int wall = 0;
    for (const TvWallInfo &w : qAsConst(walls)) {
        if (store::fieldText(w.name) == QLatin1String("Main wall"))
            wall = w.id;
    }
    if (wall <= 0) {
        *error = QStringLiteral("the demo task plan needs the wall \"Main wall\"");
        return false;
    }
    TvWallTaskPlanInfo day;
    day.tvSN = wall;
    // Screen "1" is the left half of the wall, as seedDemoWalls set it up.
    store::setFieldText(day.screenID, QStringLiteral("1"));
    day.week = 2;
    day.task[0].view = 1; // the plan view "Demo"
    store::setFieldText(day.task[0].timestart, QStringLiteral("13:15:00"));
    store::setFieldText(day.task[0].timestop, QStringLiteral("14:00:00"));
    // Names the same wall and screen as the plan being saved; keep the two in step when either
    // changes.
    TvWallTaskPlanInfo filter;
    filter.tvSN = wall;
    store::setFieldText(filter.screenID, QStringLiteral("1"));
    TvWallManage::instance()->saveTaskPlans(filter, {day});
    return true;
}

// Finds a stored device by its exact name and returns 0 if there is none, which the callers treat
// as a missing device. It reads the whole device table on each call and needs no registry
// instance, so it sees what seedDevices stored earlier. For a shared name the first match in key
// order is returned.
int seededDeviceId(const QString &name)
{
    QMap<int, DeviceInfo> devices;
    SqlDeviceDatabase::instance()->loadDevices(devices);
    for (const DeviceInfo &device : qAsConst(devices)) {
        if (device.name == name)
            return device.deviceId;
    }
    return 0;
}

// Builds the face alarm subscription of one video channel, armed for the whole week, without
// storing it; seedFaceChannel passes the result to the subscription store. It holds a single alarm
// kind, the face family.
AlarmSubscribeInfo faceSubscription(int deviceId, int channel)
{
    AlarmSubscribeInfo subscription;
    subscription.deviceId = deviceId;
    subscription.wayNum = channel;
    subscription.nodeKind = kVideoChannelNode;
    subscription.state = 1;
    AlarmParameterInfo faces;
    faces.alarmType = kFaceFamily;
    faces.schedule = QByteArray(kWeekScheduleBytes, char(kScheduleArmed));
    subscription.schedules.insert(kFaceFamily, faces);
    return subscription;
}

// Stores events one minute apart, going back from newest. The newest ones are marked, the next
// ones are favourites and the rest are plain. With 12, 6 and 60 that makes 78 events: ages 0 to 11
// minutes marked, 12 to 17 favourites, 18 to 77 plain. It needs the recorder and the yard camera
// in the device store.
bool seedDemoEvents(int marked, int favourites, int others, const QDateTime &newest,
                    QString *error)
{
    const int devices[] = {seededDeviceId(QStringLiteral("nvr-main")),
                           seededDeviceId(QStringLiteral("cam-yard"))};
    if (devices[0] == 0 || devices[1] == 0) {
        *error = QStringLiteral("the stored events need \"nvr-main\" and \"cam-yard\"");
        return false;
    }
    static const int types[] = {3, 2, 4, 1};
    // results and opinions are read with the same index, so entry n of one belongs to entry n of
    // the other; the first pair stands for an event nobody has handled.
    static const int results[] = {0, 100, 1001, 1002};
    static const char *const opinions[] = {"", "guard sent", "checked on site", "false alarm"};
    const int total = marked + favourites + others;
    // Sized once and not grown afterwards, because batch keeps pointers into it and growing would
    // move the events. A negative total becomes an empty vector, and the loop does not run.
    std::vector<EventDBInfo> events(size_t(std::max(total, 0)));
    QList<EventDBInfo *> batch;
    for (int i = 0; i < total; ++i) {
        // Oldest first, so the marked ones come out newest in the store.
        const int k = total - 1 - i;
        EventDBInfo &event = events[size_t(i)];
        // One event in three belongs to the yard camera: k = 2, 5, 8 and so on. It uses channel 1,
        // while the recorder's events take channel 1 + k % 4, so k = 3 gives channel 4.
        const bool yard = k % 3 == 2;
        event.devId = devices[yard ? 1 : 0];
        event.chanId = yard ? 1 : 1 + k % 4;
        event.alarmType = types[k % 4];
        event.alarmSubType = event.alarmType;
        event.alarmLevel = 1 + k % 4;
        // The result changes every four events: k 0 to 3 are unhandled, 4 to 7 take the second
        // result, and k = 16 starts over. Dividing by 4 first lets each result meet all four alarm
        // types.
        const int result = results[(k / 4) % 4];
        event.dealResult = result;
        event.dealState = result == 0 ? 0 : 100;
        store::setFieldText(event.dealView, QLatin1String(opinions[(k / 4) % 4]));
        // A handler's name is set for handled events alone, so an unhandled one does not show an
        // operator.
        if (result != 0)
            store::setFieldText(event.dealMan, QStringLiteral("Li Wei"));
        event.marked = k < marked ? 1 : 0;
        event.favorite = k >= marked && k < marked + favourites ? 1 : 0;
        store::setFieldText(event.alarmTime, store::storeTimeText(newest.addSecs(-60 * k)));
        batch.append(&event);
    }
    if (!SqlEventDatabase::instance()->addEvents(batch)) {
        *error = QStringLiteral("cannot store the demo events");
        return false;
    }
    // The store takes new events as the intake makes them; the marks, stars and handling
    // the operator would have added go on in one transaction.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlEventDatabase::kConnectionName));
    // The updates either all take effect or none do. The connection is looked up by the event
    // store's name, so it is the one that store opened.
    db.transaction();
    QSqlQuery update(db);
    // The binds below follow the order of the question marks: marked, favorate, dealview,
    // deal_man, id. The spelling "favorate" is the column's name in the table.
    update.prepare(QStringLiteral("update table_alarm set marked=?, favorate=?, dealview=?, "
                                  "deal_man=? where id=?"));
    for (const EventDBInfo *event : qAsConst(batch)) {
        update.addBindValue(event->marked);
        update.addBindValue(event->favorite);
        update.addBindValue(store::fieldText(event->dealView));
        update.addBindValue(store::fieldText(event->dealMan));
        // The id is not set in this function; it is read from the same event objects that
        // addEvents received as pointers.
        update.addBindValue(event->id);
        if (!update.exec()) {
            // Takes back the marks made so far. The events themselves were stored before this
            // transaction began.
            db.rollback();
            *error = QStringLiteral("cannot mark the demo events");
            return false;
        }
    }
    return db.commit();
}

// Records three downloads of the recorder from the day before today, two at 100 and one at 40. The
// date is passed in, so the caller decides which day counts as today.
bool seedDemoDownloads(const QDate &today, QString *error)
{
    const int recorder = seededDeviceId(QStringLiteral("nvr-main"));
    if (recorder == 0) {
        *error = QStringLiteral("the finished downloads need \"nvr-main\"");
        return false;
    }
    const struct { int channel; int hour; int minutes; int pos; } downloads[] = {
        {1, 9, 5, 100}, {2, 14, 10, 100}, {3, 20, 8, 40}};
    QString folder;
    GlobalDataCenter::instance()->downFilePath(folder);
    SqlLogDatabase *store = SqlLogDatabase::instance();
    int stored = 0;
    for (const auto &seeded : downloads) {
        const QDateTime start(today.addDays(-1), QTime(seeded.hour, 0));
        const QDateTime stop = start.addSecs(60 * seeded.minutes);
        // The name is made of recorder id, zero-based channel, start and stop. Channel 1 from 9:00
        // for 5 minutes ends in "_0_", then the date with 090000, "_" and the date with 090500.
        // The row's chanid keeps the channel counted from 1.
        const QString name = QStringLiteral("%1_%2_%3_%4")
                                 .arg(recorder)
                                 .arg(seeded.channel - 1)
                                 .arg(start.toString(QStringLiteral("yyyyMMddhhmmss")),
                                      stop.toString(QStringLiteral("yyyyMMddhhmmss")));
        DownloadDBInfo row;
        store::setFieldText(row.name, name);
        // The download is dated 90 seconds after the end of the recording: a clip that stops at
        // 9:05 gets 9:06:30.
        store::setFieldText(row.time, store::storeTimeText(stop.addSecs(90)));
        row.start = int(start.toSecsSinceEpoch());
        row.stop = int(stop.toSecsSinceEpoch());
        row.pos = seeded.pos;
        row.devid = recorder;
        row.chanid = seeded.channel;
        store::setFieldText(row.path, folder + QLatin1Char('/') + name + QStringLiteral(".dav"));
        store->addDownload(row);
        // Reads the row back by recorder and channel. Each download needs a channel of its own for
        // this check to mean something; a second one on the same channel would be satisfied by the
        // first one's row.
        DownloadDBInfo filter;
        filter.devid = recorder;
        filter.chanid = seeded.channel;
        DownloadDBInfo *rows = nullptr;
        int count = 0;
        store->getDownloads(filter, &rows, &count);
        SqlLogDatabase::freeBuffer(rows, count);
        // Counts at most one per download, whatever number of rows matched, so the sum can be
        // compared with the size of the table.
        stored += count > 0 ? 1 : 0;
    }
    SqlLogDatabase::release();
    if (stored != int(std::size(downloads))) {
        *error = QStringLiteral("the demo downloads could not be stored");
        return false;
    }
    return true;
}

// The e-map "Demo site": the drawn floor plan with "cam-lobby" on it and the hot zone "Gate
// house", whose own plan holds "cam-gate". The pictures go into the program's picture folder.
bool seedDemoMap(const DemoSeedOptions &options, QString *error)
{
    // The floor plans are read from ":/emap/" below, so the resources are set up before the first
    // QImage is loaded.
    lumora::initLumoraResources();
    // Set before the picture folder is asked for, so that the folder is the one that belongs to
    // the program.
    SqlEMapDatabase::setApplicationDirectory(options.programFolder);
    SqlEMapDatabase *store = SqlEMapDatabase::instance();
    const QString folder = SqlEMapDatabase::pictureFolder();
    QDir().mkpath(folder);
    // Writes one built-in picture to the folder and returns its path, or an empty string. A
    // picture that does not load is a null image whose save fails, so a missing resource and a
    // folder that cannot be written look the same to the caller.
    const auto placePicture = [&](const char *resource, const QString &file) {
        const QString path = folder + QLatin1Char('/') + file;
        return QImage(QLatin1String(resource)).save(path) ? path : QString();
    };
    const QString sitePicture = placePicture(":/emap/demo-floorplan", QStringLiteral("demo-site.png"));
    const QString gatePicture = placePicture(":/emap/demo-gatehouse", QStringLiteral("demo-gate-house.png"));
    if (sitePicture.isEmpty() || gatePicture.isEmpty()) {
        *error = QStringLiteral("the demo map pictures cannot be written to %1").arg(folder);
        return false;
    }
    MapDBInfo site;
    store::setFieldText(site.name, QStringLiteral("Demo site"));
    store::setFieldText(site.picture, sitePicture);
    site.parentMap = 0;
    MapDBInfo gate;
    store::setFieldText(gate.name, QStringLiteral("Gate house"));
    store::setFieldText(gate.picture, gatePicture);
    // Places the hot zone on the plan of the parent map; the site map has no parent and needs no
    // position.
    gate.x = 170;
    gate.y = 780;
    if (!store->addMap(site)) {
        *error = QStringLiteral("the demo map could not be stored");
        return false;
    }
    // Uses the id the site has after addMap, so the site must be stored before the gate house is.
    gate.parentMap = site.id;
    if (!store->addMap(gate)) {
        *error = QStringLiteral("the demo map could not be stored");
        return false;
    }
    // The table copies both map ids, so it has to stand after the two addMap calls.
    const struct { const char *device; int mapId; double x, y; } cameras[] = {
        {"cam-lobby", site.id, 900, 420}, {"cam-gate", gate.id, 620, 330}};
    for (const auto &camera : cameras) {
        MapDevDBInfo record;
        store::setFieldText(record.name, QLatin1String(camera.device));
        record.deviceId = seededDeviceId(QLatin1String(camera.device));
        record.channel = 1;
        record.mapId = camera.mapId;
        record.x = camera.x;
        record.y = camera.y;
        // A missing device is caught before a record with id 0 could be stored; || skips
        // addMapDevice in that case.
        if (record.deviceId == 0 || !store->addMapDevice(record)) {
            *error = QStringLiteral("the demo map needs the device \"%1\"")
                         .arg(QLatin1String(camera.device));
            return false;
        }
    }
    return true;
}

// "Entrances": a group of six entries over the three cameras, for the group page.
static bool seedDemoGroup(QString *error)
{
    struct Entry
    {
        const char *device;
        int way;
        // 1 for a video channel and 2 for an alarm input, the same values as the node kinds of
        // seedAlarmSubscriptions. The way counts within its kind, so way 2 of kind 2 is the second
        // input, not the second camera channel.
        int kind;
        const char *name;
    };
    const Entry entries[] = {{"cam-gate", 1, 1, "Gate video"},  {"cam-gate", 1, 2, "Gate bell"},
                             {"cam-lobby", 1, 1, "Lobby video"}, {"cam-lobby", 1, 2, "Lobby door"},
                             {"cam-lobby", 2, 2, "Lobby glass"}, {"cam-yard", 1, 1, "Yard video"}};
    CDevManager *registry = CDevManager::instance();
    GroupInfo group;
    group.groupId = registry->newGroupId();
    group.name = QStringLiteral("Entrances");
    for (const Entry &entry : entries) {
        ChannelInfo channel;
        // The entry carries the new group's id, not the device's own group from seedDevices.
        channel.myGroup = group.groupId;
        channel.myDevice = seededDeviceId(QLatin1String(entry.device));
        channel.waynum = entry.way;
        channel.style = entry.kind;
        channel.name = QString::fromUtf8(entry.name);
        if (channel.myDevice == 0) {
            *error = QStringLiteral("the demo group needs the device \"%1\"")
                         .arg(QLatin1String(entry.device));
            CDevManager::destroyInstance();
            return false;
        }
        // The lists are kept per device: the gate camera gets two entries, the lobby camera three
        // and the yard camera one.
        group.channels[channel.myDevice].append(channel);
    }
    // The group is added after the loop has found every device, so a missing one does not leave a
    // group with part of its entries.
    registry->addGroup(group);
    CDevManager::destroyInstance();
    return true;
}

// Marks on the recorder's first two channels yesterday, the day the playback demo searches.
bool seedDemoMarks(QString *error)
{
    const int recorder = seededDeviceId(QStringLiteral("nvr-main"));
    if (recorder == 0) {
        *error = QStringLiteral("the demo marks need the device \"nvr-main\"");
        return false;
    }
    // seedDemoDownloads uses the day before as well, so the marks and the downloads fall on the
    // same date.
    const QDate yesterday = lumora::clock().localNow().date().addDays(-1);
    const struct { int channel; QTime time; } marks[] = {
        {1, QTime(9, 30)}, {1, QTime(14, 45)}, {2, QTime(11, 20)}};
    for (const auto &seeded : marks) {
        MarkDBInfo mark;
        mark.devid = recorder;
        mark.chanid = seeded.channel;
        store::setFieldText(mark.time, QDateTime(yesterday, seeded.time)
                                           .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        SqlLogDatabase::instance()->addMark(mark);
    }
    return true;
}

// Two captures of the gate camera in the captures folder, as the engine names them, so that
// the local search finds pictures before the operator takes any.
bool seedDemoCaptures(QString *error)
{
    const int gate = seededDeviceId(QStringLiteral("cam-gate"));
    QString folder;
    GlobalDataCenter::instance()->captureFilePath(folder);
    // mkpath also succeeds when the folder is already there, so this fails for a missing camera or
    // a folder that cannot be made.
    if (gate == 0 || !QDir().mkpath(folder)) {
        *error = QStringLiteral("the demo captures need the device \"cam-gate\" and a folder");
        return false;
    }
    const QDateTime now = lumora::clock().localNow();
    // The pictures are dated 600 and 540 seconds before now, ten and nine minutes ago. The text
    // drawn on the picture and the file name use the same offset and must be changed together.
    for (int i = 0; i < 2; ++i) {
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(QColor(i == 0 ? 0x35 : 0x24, 0x5f, i == 0 ? 0x8a : 0x4a));
        QPainter painter(&picture);
        painter.fillRect(QRect(40, 90, 240, 60), QColor(0xd9, 0xd4, 0xc7));
        // The red block moves 90 pixels to the right, from x 60 to x 150, and the background
        // differs too, so the two captures can be told apart.
        painter.fillRect(QRect(60 + i * 90, 70, 70, 40), QColor(0xc0, 0x39, 0x2b));
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 8, 320, 24), Qt::AlignCenter,
                         QStringLiteral("cam-gate %1").arg(now.addSecs(i * 60 - 600)
                                                               .toString(QStringLiteral("hh:mm"))));
        // Ends the painting before the image is saved, so that the painter no longer works on it.
        painter.end();
        // The name holds device id, channel and time. The 0 is channel 1 counted from zero, as in
        // the download names.
        const QString path = QStringLiteral("%1/%2_0_%3.bmp")
                                 .arg(folder).arg(gate)
                                 .arg(now.addSecs(i * 60 - 600)
                                          .toString(QStringLiteral("yyyyMMddhhmmss")));
        if (!picture.save(path, "BMP")) {
            *error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return true;
}

// Prepares the current folder for the demo and returns false at the first step that fails. It
// writes into the working directory through relative file names, so the caller must have changed
// to the target folder before. Nothing is rolled back: a run that stopped halfway leaves its
// stores behind, and a new run can then be refused by the check below.
bool seedDemo(const DemoSeedOptions &options, QString *error)
{
    // The four files are looked for before the first write, so a folder that is already in use is
    // left as it was.
    for (const char *store : {SqlDeviceDatabase::kFileName, SqlVerifyServDatabase::kFileName,
                              "db_log.db", SlaveManage::kFileName}) {
        if (QFile::exists(QLatin1String(store))) {
            *error = QStringLiteral("%1 exists: this folder is already prepared")
                         .arg(QLatin1String(store));
            return false;
        }
    }
    // || runs the steps from left to right and stops at the first failure, so this order is the
    // order of dependence: devices, then what looks them up by name, and walls before their task
    // plan. The events end ten minutes before now, with 12 marked, 6 favourites and 60 others.
    if (!seedDevices(options, error) || !seedFaceServer(options, error)
        || !seedDemoPlanView(error) || !seedAlarmSubscriptions(error)
        // The disk plans start the plan store afresh, so they come before the motion plan.
        || !seedDemoEventPlans(error) || !seedMotionPlan(error) || !seedSwitchedOffPlan(error)
        || !seedDemoRoles(error) || !seedGateDevice(error) || !seedDemoSubStation(options, error)
        || !seedDemoWalls(error) || !seedDemoTaskPlan(error) || !seedDemoProfiles(error)
        || !seedDemoVisits(error) || !seedDemoMap(options, error)
        || !seedDemoDownloads(lumora::clock().localNow().date(), error) || !seedDemoGroup(error)
        || !seedDemoEvents(12, 6, 60, lumora::clock().localNow().addSecs(-600), error)
        || !seedDemoMarks(error) || !seedDemoCaptures(error))
        return false;

    // The same config file seedGateDevice wrote to; QSettings keeps the keys already in it.
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.setValue(ConfigKeys::sysLayout, kFaceLayout);
    config.sync();

    const QString languages = QDir(options.programFolder).filePath(QStringLiteral("language.ini"));
    // QFile::copy does not overwrite, so an older language.ini has to go first. If there is none,
    // remove fails without harm and its result is not needed.
    QFile::remove(QStringLiteral("language.ini"));
    if (!QFile::copy(languages, QStringLiteral("language.ini"))) {
        *error = QStringLiteral("cannot copy %1").arg(languages);
        return false;
    }
    if (!writeDemoTheme(error))
        return false;
    // The wall manager has stayed open since seedDemoWalls and is let go here, once the last steps
    // have succeeded.
    TvWallManage::destroyInstance();
    CCommon::destroyInstance();
    return true;
}
