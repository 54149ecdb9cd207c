/*
 * Gives the shared device code its encoder form and adds sessions and output control. Login and
 * RefreshInfo read the description as an encoder's, which supplies the identity OpenSession needs;
 * Logout also releases the channels and closes the session.
 */
#include "CEncodeDevice.h"

#include "EngineRecords.h"
#include "INetBridge.h"

#include <cstring>

namespace engine {

CEncodeDevice::CEncodeDevice(CoreEngine &engine) : CDevice(engine, DEVICE_CLASS_ENCODER)
{
}

int CEncodeDevice::Login(DeviceLoginInfo *login, void *sequence)
{
    return LoginAs(login, sequence, DEVICE_CLASS_ENCODER);
}

int CEncodeDevice::Logout(void *sequence)
{
    return EncoderLogout(sequence);
}

int CEncodeDevice::RefreshInfo()
{
    return ReadDescription(nullptr, true);
}

int CEncodeDevice::OpenSession(const char *request, int a, int b, void *payload, int c)
{
    const DeviceFields fields = Fields();
    INetBridge *bridge = Bridge();
    // The second identity comes from the description, so after a quiet login or a logout this
    // fails until RefreshInfo has read it.
    if (!request || request[0] == '\0' || fields.identity2[0] == '\0' || !bridge)
        return -1;
    // The device texts first, then the request; the password rides in the last argument.
    char password[sizeof fields.password];
    // The snapshot is const, so the call gets a writable copy of its own.
    std::memcpy(password, fields.password, sizeof password);
    const int session = bridge->OpenDeviceSession(fields.identity2, fields.userName, request, a,
                                                  b, payload, c, password);
    // Zero is refused as well, since a stored 0 stands for no session.
    if (session <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_fieldMutex);
    m_fields.session = session;
    return 0;
}

int CEncodeDevice::CloseSession()
{
    return CloseSessionHandle();
}

int CEncodeDevice::ControlOutput(int output, int value)
{
    INetBridge *bridge = Bridge();
    if (output < 0 || value < 0 || !bridge)
        return -1;
    return bridge->ControlIOData(LoginResult(), output, value);
}

} // namespace engine
