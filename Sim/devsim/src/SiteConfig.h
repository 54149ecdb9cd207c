#pragma once

#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace devsim {

enum class DeviceClass { Camera, Recorder, Decoder };

// One simulated device as the config file describes it.
struct DeviceConfig
{
    std::string name;
    int vendorKind = 1;            // 1 "tq" .. 7 "lg"
    DeviceClass deviceClass = DeviceClass::Camera;
    int port = 0;                  // 0: any free port
    std::string user;
    std::string password;
    int lockAttempts = 3;          // wrong passwords in a row that lock the account
    int lockSeconds = 300;         // on the shared clock
    int maxConnections = 16;
    int channels = 1;
    int alarmInputs = 0;
    int alarmOutputs = 0;
    int restartMs = 3000;          // how long a restart or reboot keeps the device away
    bool silent = false;           // accepts connections and never answers
    // The device description.
    std::string identity1;
    std::string identity2;
    int configValue = 0;
    int countA = 0;
    int countB = 0;
    int countC = 0;
    // The whole entry, for the parts later kinds of traffic read (streams, recordings,
    // decoder outputs).
    QJsonObject raw;
};

struct SiteConfig
{
    int controlPort = 0;
    int discoveryPort = 0;
    int wsDiscoveryPort = -1;      // the ONVIF cameras' WS-Discovery port; -1: none
    std::vector<DeviceConfig> devices;
};

// Parses a config; false with a reason naming the entry at fault.
bool parseSiteConfig(const QByteArray &json, SiteConfig &config, QString &error);
bool loadSiteConfig(const QString &path, SiteConfig &config, QString &error);

// 1-7 for "tq", "dahua", "hik", "xm", "tvt", "onvif", "lg"; 0 for anything else.
int vendorKindOf(const QString &text);

} // namespace devsim
