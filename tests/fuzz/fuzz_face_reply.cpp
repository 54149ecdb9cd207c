// Every face-server reply parser over arbitrary bytes: a failed parse or sane values, never a
// crash.

#include "face/CompareMessages.h"
#include "face/DeviceMessages.h"
#include "face/LibraryMessages.h"
#include "face/LoginMessages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace netbridge;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<int>(size));
    // Built anew for each input, so no parser sees what an earlier body left. The order matters:
    // the code after the loop picks messages by position and casts them without a check.
    std::vector<std::unique_ptr<CMessage>> messages;
    messages.emplace_back(new MLogin);
    messages.emplace_back(new MUserList);
    messages.emplace_back(new MGetGroup);
    messages.emplace_back(new MPersonList);
    messages.emplace_back(new MPersonInfo);
    messages.emplace_back(new MGetFace(MGetFace::OneFace));
    messages.emplace_back(new MGetFace(MGetFace::FacesOfPerson));
    messages.emplace_back(new MGetDevices);
    messages.emplace_back(new MTestDevice);
    messages.emplace_back(new MAddDevice);
    messages.emplace_back(new MModifyDevice);
    messages.emplace_back(new MDeleteDevice);
    messages.emplace_back(new MDeviceGroup(false));
    messages.emplace_back(new MGetResource);
    messages.emplace_back(new MVideoAnalyze);
    messages.emplace_back(new MCheckFace);
    messages.emplace_back(new MGetCompareLogCount(QStringLiteral("u1")));
    messages.emplace_back(new MGetCompareLog(QStringLiteral("u1")));
    for (const auto &message : messages) {
        // All parsers get the same body, whichever reply it resembles. Both 0 and -1 are accepted;
        // any other result traps.
        const int result = message->parse(body);
        if (result != 0 && result != -1)
            __builtin_trap();
    }
    // What was read is used the way the connector uses it.
    auto *logs = static_cast<MGetCompareLog *>(messages.back().get());
    // The loop runs even if the parse failed, over whatever entries the message then holds. An
    // invalid compareTime is no error here, as toString gives an empty string for it.
    for (const CompareLogInfo &log : logs->logs())
        (void)log.compareTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Index 2 is the third message added, MGetGroup. Adding one ahead of it shifts the index and
    // makes this cast wrong, just as adding one at the end breaks the back() cast above.
    auto *groups = static_cast<MGetGroup *>(messages[2].get());
    for (const FaceGroupInfo &group : groups->groups())
        (void)group.addTime.toSecsSinceEpoch();
    return 0;
}
