#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace devsim {
namespace onvif {

// Namespaces of the ONVIF services and the standards under them.
namespace ns {
extern const char *const soapEnvelope;
extern const char *const device;
extern const char *const media;
extern const char *const schema;
extern const char *const ptz;
extern const char *const imaging;
extern const char *const deviceIo;
extern const char *const events;
extern const char *const notification;
extern const char *const addressing;
extern const char *const topics;
extern const char *const search;
extern const char *const replay;
extern const char *const error;
extern const char *const security;
extern const char *const utility;
extern const char *const discovery;
extern const char *const discoveryAddressing;
extern const char *const network;
} // namespace ns

// One element of a read document: its namespace, local name, attributes, text and children.
struct XmlElement
{
    QString ns;
    QString name;
    QString text;
    std::vector<std::pair<QString, QString>> attributes; // local name, value
    std::vector<XmlElement> children;

    const XmlElement *child(const char *name) const;
    const XmlElement *child(const char *ns, const char *name) const;
    std::vector<const XmlElement *> childrenNamed(const char *name) const;
    // The text of the child path "A/B/C" by local names, or the fallback.
    QString textAt(const QString &path, const QString &fallback = QString()) const;
    QString attribute(const char *name) const;
};

// Reads a document into elements. Refuses a document type declaration (SOAP forbids one, and
// that rules out entity expansion), more than 64 levels or 20,000 elements.
bool readXml(const QByteArray &bytes, XmlElement &root, QString &error);

// A SOAP 1.2 request: the envelope, its header (may be null) and the first body element.
struct SoapRequest
{
    XmlElement envelope;
    const XmlElement *header = nullptr;
    const XmlElement *action = nullptr;
};

// False with a reason for bytes that are not a SOAP 1.2 envelope with a body element.
bool readSoapRequest(const QByteArray &bytes, SoapRequest &request, QString &error);

// Text with the XML specials escaped.
QString xmlEscape(const QString &text);

// An envelope around body elements, declaring the usual prefixes.
QByteArray soapEnvelope(const QString &body, const QString &header = QString());
// A SOAP 1.2 fault: code "env:Sender" or "env:Receiver", subcodes such as "ter:NotAuthorized".
QByteArray soapFault(const QString &code, const QStringList &subcodes, const QString &reason);

} // namespace onvif
} // namespace devsim
