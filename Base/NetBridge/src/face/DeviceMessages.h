#pragma once

// The analysis devices the face server watches: check, add, change, list, delete, bind to
// libraries, the analysis capacity, and starting and stopping the analysis.

#include "CMessage.h"
#include "FaceRecords.h"

namespace netbridge {

// Messages whose reply carries a "success" flag that must be true.
class CSuccessMessage : public CMessage
{
public:
    using CMessage::CMessage;
    bool success() const { return m_success; }

protected:
    int readReply(const QJsonObject &reply) final;
    // Reads the keys that a true "success" brings.
    virtual void readSuccess(const QJsonObject &) {}

private:
    bool m_success = false;
};

class MGetDevices : public CMessage
{
public:
    MGetDevices();
    const QList<AnalyzeDeviceInfo> &devices() const { return m_devices; }

protected:
    int readReply(const QJsonObject &reply) override;
    bool prefixesServerErrors() const override { return false; }

private:
    QList<AnalyzeDeviceInfo> m_devices;
};

class MTestDevice : public CSuccessMessage
{
public:
    MTestDevice();
    void setTarget(const QString &address, int port, const QString &username,
                   const QString &password, const QString &protocol);
    QString mac() const { return m_mac; }
    int channelNum() const { return m_channelNum; }

protected:
    void readSuccess(const QJsonObject &reply) override;
    bool prefixesServerErrors() const override { return false; }

private:
    QString m_mac;
    int m_channelNum = 0;
};

class MAddDevice : public CSuccessMessage
{
public:
    MAddDevice();
    void setDevice(const QString &address, int port, const QString &username,
                   const QString &password, const QString &name, const QString &protocol,
                   int channelNo, int stream);
    QString deviceId() const { return m_deviceId; }

protected:
    void readSuccess(const QJsonObject &reply) override;
    bool prefixesServerErrors() const override { return false; }

private:
    QString m_deviceId;
};

class MModifyDevice : public CMessage
{
public:
    MModifyDevice();
    // Texts go only when not empty, port and channel number only when not -1.
    void setDevice(const AnalyzeDeviceInfo &device);

protected:
    int readReply(const QJsonObject &) override { return 0; }
};

class MDeleteDevice : public CSuccessMessage
{
public:
    MDeleteDevice();
    void setDeviceId(const QString &deviceId);
    int deleted() const { return m_deleted; }

protected:
    void readSuccess(const QJsonObject &reply) override;

private:
    int m_deleted = -1;
};

class MDeviceGroup : public CSuccessMessage
{
public:
    explicit MDeviceGroup(bool removing);
    void setMember(const QString &deviceId, const QString &groupId);
};

class MGetResource : public CMessage
{
public:
    MGetResource();
    int total() const { return m_total; }
    int used() const { return m_used; }
    int unused() const { return m_unused; }

protected:
    int readReply(const QJsonObject &reply) override;

private:
    int m_total = -1;
    int m_used = -1;
    int m_unused = -1;
};

class MVideoAnalyze : public CSuccessMessage
{
public:
    void setDeviceId(const QString &deviceId, bool start);
};

} // namespace netbridge
