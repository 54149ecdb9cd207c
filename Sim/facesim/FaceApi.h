#pragma once

#include "FaceStore.h"
#include "HttpReply.h"
#include "HttpRequest.h"

#include <QHash>
#include <QString>

namespace facesim {

// The simulators' shared HTTP classes, under the names the face server has always used.
using simhttp::HttpReply;
using simhttp::HttpRequest;
using simhttp::HttpRequestParser;

// Error codes of the simulated server. The client fails any reply that holds "error_code";
// these values are our own plain choice, each with a "sub_error_msg" that says what was wrong.
// API errors come with HTTP status 200, so that the client reads the body; unknown paths,
// wrong methods and malformed HTTP also carry a 4xx/5xx status.
enum FaceErrorCode {
    kErrorBadKey = 1001,      // api_key / api_secret missing or not those of a user
    kErrorBadParameter = 1002, // a parameter is missing or malformed
    kErrorUnknownId = 1003,   // no group, person, face, device or user of that id
    kErrorBadLogin = 1004,    // wrong user name or password
    kErrorUnknownPath = 1005,
    kErrorBadMethod = 1006,
    kErrorNoFace = 1007,      // the uploaded picture is not a picture
};

// The recognition answer a test fixed for one library.
struct RecognitionAnswer
{
    QString personId;
    double score = 0;
};

// The HTTP API of the face server: answers one parsed request from the in-memory store.
class FaceApi
{
public:
    explicit FaceApi(FaceStore &store);

    // "http://127.0.0.1:PORT/": the prefix of every picture URL the server hands out.
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    QString baseUrl() const { return m_baseUrl; }

    // Answers a request that came from the peer address `peer`.
    HttpReply handle(const HttpRequest &request, const QString &peer);

    void setRecognitionAnswer(const QString &groupId, const RecognitionAnswer &answer);
    void clearRecognitionAnswers() { m_answers.clear(); }

    // The user who last logged in from a peer address (the push socket carries no key).
    QString lastLoginFrom(const QString &peer) const { return m_loginByPeer.value(peer); }

    static HttpReply errorReply(int code, const QString &message, int status = 200);
    static HttpReply jsonReply(const QJsonObject &object);

private:
    HttpReply login(const HttpRequest &request, const QString &peer);
    HttpReply userList(const FaceUser &caller);
    HttpReply groups(const HttpRequest &request, const QString &keyName);
    HttpReply personList();
    HttpReply personInfo(const HttpRequest &request);
    HttpReply faceInfo(const HttpRequest &request);
    HttpReply personFaces(const HttpRequest &request);
    HttpReply deviceList();
    HttpReply deviceCheck(const HttpRequest &request);
    HttpReply deviceAdd(const HttpRequest &request, const FaceUser &caller);
    HttpReply deviceSetInfo(const HttpRequest &request);
    HttpReply deviceDelete(const HttpRequest &request);
    HttpReply deviceGroup(const HttpRequest &request, bool remove);
    HttpReply resource();
    HttpReply videoAnalyze(const HttpRequest &request, bool start);
    HttpReply recognize(const HttpRequest &request);
    HttpReply compareCount(const HttpRequest &request, const FaceUser &caller);
    HttpReply compareLog(const HttpRequest &request, const FaceUser &caller);
    HttpReply picture(const QString &path);

    QJsonObject groupJson(const FaceGroup &group) const;
    QJsonObject personJson(const FacePerson &person) const;
    QJsonObject faceJson(const FaceImage &face) const;
    QJsonObject deviceJson(const AnalysisDevice &device) const;
    QJsonObject compareLogJson(const CompareLogEntry &entry) const;
    // Compare logs of a user within the request's optional date range.
    bool selectLogs(const HttpRequest &request, const FaceUser &caller,
                    QList<const CompareLogEntry *> *logs, HttpReply *error) const;

    FaceStore &m_store;
    QString m_baseUrl;
    QHash<QString, RecognitionAnswer> m_answers;
    QHash<QString, QString> m_loginByPeer;
    int m_recognitionCount = 0;
};

} // namespace facesim
