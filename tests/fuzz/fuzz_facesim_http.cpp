// facesim's request reading: the HTTP request parser (bytes split at any point), the query
// and multipart parsers, the log redaction and the API's answer to whatever request came out.
#include "FaceApi.h"
#include "FaceServer.h"
#include "FaceStore.h"
#include "HttpRequest.h"
#include "Multipart.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

facesim::FaceStore &store()
{
    static facesim::FaceStore instance = [] {
        facesim::FaceStore loaded;
        QString error;
        const QByteArray config = R"({
            "users": [{"user_id": "1", "username": "u", "password": "p", "api_key": "k",
                       "api_secret": "s"}],
            "groups": [{"group_id": "1"}],
            "persons": [{"person_id": "1", "groups": ["1"]}],
            "devices": [{"device_id": "1", "groups": ["1"]}],
            "compare_logs": [{"device_id": "1", "capture_seed": 1,
                              "compare_time": "2026-01-01 08:00:00"}]})";
        loaded.load(QJsonDocument::fromJson(config).object(), QString(), &error);
        return loaded;
    }();
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // The first byte chooses where the bytes are split between two reads.
    const int split = bytes.isEmpty() ? 0 : int(uint8_t(bytes[0])) % (bytes.size() + 1);
    facesim::HttpRequestParser parser(64 * 1024);
    parser.feed(bytes.left(split));
    parser.feed(bytes.mid(split));
    facesim::FaceStore copy = store();
    facesim::FaceApi api(copy);
    api.setBaseUrl(QStringLiteral("http://127.0.0.1:1/"));
    for (int served = 0; served < 16; ++served) {
        if (parser.advance() != facesim::HttpRequestParser::State::Complete)
            break;
        const facesim::HttpRequest request = parser.take();
        facesim::FaceServer::redactQuery(request.rawQuery);
        const QByteArray contentType = request.header("content-type");
        QList<facesim::MultipartPart> parts;
        QString error;
        facesim::Multipart::parse(request.body, facesim::Multipart::boundaryOf(contentType),
                                  &parts, &error);
        facesim::Multipart::checkClientBody(contentType, request.body);
        api.handle(request, QStringLiteral("127.0.0.1")).serialize(request.keepAlive());
    }
    // The body on its own as a multipart body of a fixed boundary.
    QList<facesim::MultipartPart> parts;
    QString error;
    facesim::Multipart::parse(bytes, "b", &parts, &error);
    return 0;
}
