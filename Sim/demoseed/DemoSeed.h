#pragma once

#include "Records/AlarmSubscribeInfo.h"

#include <QDateTime>
#include <QMap>
#include <QString>

// Seeds the working folder from the demo configs of devsim and facesim: the devices with their
// own groups and channel entries (as the device registry makes them), the face server, the
// gate camera's face channel with its alarm subscription, the alarm subscriptions and event
// plans of the demo devices, "config.ini" with the face layout, "language.ini", the demo theme,
// two roles, one sub-station and the profile page's organisations and persons. No user is
// made: the first start asks for the first account.
struct DemoSeedOptions
{
    QString devsimConfig;
    QString facesimConfig;
    // Ports the running simulators printed, by device name; they win over the configs'.
    QMap<QString, int> devicePorts;
    int facesimPort = 0;
    // The folder whose "language.ini" is copied.
    QString programFolder;
};

// False with a reason when a config cannot be read or the folder already holds a store.
bool seedDemo(const DemoSeedOptions &options, QString *error);

// The sub-station "Demo station" (id 10001) on the demo's "sub-east", logged in with the
// account the devsim config gives that decoder.
bool seedDemoSubStation(const DemoSeedOptions &options, QString *error);

// The demo's walls "Main wall" (dec-wall) and "Split wall" (dec-split) in "db_tvwall.db";
// the decoders must be registered under those names.
bool seedDemoWalls(QString *error);

// The profile page's demo organisations "Demo company" (1) and its "Reception" (2), three
// guests and two blacklisted persons, in "db_vistor.db".
bool seedDemoProfiles(QString *error);

// Four visits of the seeding day in "db_vistor.db", one of each type 1 to 4, under the names
// of facesim's demo persons.
bool seedDemoVisits(QString *error);

// A Tuesday task of the plan view "Demo" on screen "1" of "Main wall"; after the walls.
bool seedDemoTaskPlan(QString *error);

// The id of a device of the seeded folder by its name; 0 for none.
int seededDeviceId(const QString &name);
// A channel's subscription for the face alarm family at every quarter hour of the week.
AlarmSubscribeInfo faceSubscription(int deviceId, int channel);

// Finished downloads of "nvr-main" in the download table, spans of the day before `today`:
// two complete ("Downloaded") and one broken off at 40 %, named as the queue names them.
// Needs the seeded devices.
bool seedDemoDownloads(const QDate &today, QString *error);

// Stored alarm events of "nvr-main" and "cam-yard" for the "Event Processing" table: `marked`
// marked events, then `favourites` favourites, then `others`, one a minute back from `newest`,
// every level and dispose result among them. Needs the seeded devices.
bool seedDemoEvents(int marked, int favourites, int others, const QDateTime &newest,
                    QString *error);
