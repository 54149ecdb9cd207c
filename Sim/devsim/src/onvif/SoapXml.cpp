/*
 * Turns the bytes of a SOAP message into a tree of elements, and builds SOAP 1.2 answers as text.
 * readSoapRequest() lets readXml() build the tree, checks the envelope and sets pointers to the
 * header and the first body element, which callers then search by name with child(), textAt() and
 * attribute(). In the other direction, soapFault() nests its codes and hands the result to
 * soapEnvelope(), which declares the prefixes. Writing is plain string assembly, so body and
 * header must arrive as finished XML with their texts already escaped.
 */
#include "SoapXml.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace devsim {
namespace onvif {

namespace ns {
// These strings are compared character by character with what the parser reports and are also
// written into answers, so a changed slash or version breaks both directions.
const char *const soapEnvelope = "http://www.w3.org/2003/05/soap-envelope";
const char *const device = "http://www.onvif.org/ver10/device/wsdl";
const char *const media = "http://www.onvif.org/ver10/media/wsdl";
const char *const schema = "http://www.onvif.org/ver10/schema";
const char *const ptz = "http://www.onvif.org/ver20/ptz/wsdl";
const char *const imaging = "http://www.onvif.org/ver20/imaging/wsdl";
const char *const deviceIo = "http://www.onvif.org/ver10/deviceIO/wsdl";
const char *const events = "http://www.onvif.org/ver10/events/wsdl";
const char *const notification = "http://docs.oasis-open.org/wsn/b-2";
const char *const addressing = "http://www.w3.org/2005/08/addressing";
const char *const topics = "http://www.onvif.org/ver10/topics";
const char *const search = "http://www.onvif.org/ver10/search/wsdl";
const char *const replay = "http://www.onvif.org/ver10/replay/wsdl";
const char *const error = "http://www.onvif.org/ver10/error";
const char *const security =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char *const utility =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
const char *const discovery = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
// Differs from addressing above: the 2005/04 discovery messages use the 2004/08 addressing
// namespace, while soapEnvelope() declares the 2005/08 one.
const char *const discoveryAddressing = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
const char *const network = "http://www.onvif.org/ver10/network/wsdl";
} // namespace ns

namespace {
constexpr int kMaxDepth = 64;
constexpr int kMaxElements = 20000;
} // namespace

// Matches the local name in whatever namespace and returns the first hit or null. The pointer
// leads into children, so it is valid only while that vector is unchanged.
const XmlElement *XmlElement::child(const char *wanted) const
{
    for (const XmlElement &element : children) {
        if (element.name == QLatin1String(wanted))
            return &element;
    }
    return nullptr;
}

const XmlElement *XmlElement::child(const char *wantedNs, const char *wanted) const
{
    for (const XmlElement &element : children) {
        if (element.name == QLatin1String(wanted) && element.ns == QLatin1String(wantedNs))
            return &element;
    }
    return nullptr;
}

std::vector<const XmlElement *> XmlElement::childrenNamed(const char *wanted) const
{
    std::vector<const XmlElement *> found;
    for (const XmlElement &element : children) {
        if (element.name == QLatin1String(wanted))
            found.push_back(&element);
    }
    return found;
}

// Follows the first match at each step and does not go back: for "A/B" with two A elements, only
// the first is searched for B. The fallback stands for a missing element; one that exists but is
// empty gives an empty string.
QString XmlElement::textAt(const QString &path, const QString &fallback) const
{
    const XmlElement *at = this;
    for (const QString &step : path.split(QLatin1Char('/'))) {
        const XmlElement *next = nullptr;
        for (const XmlElement &element : at->children) {
            if (element.name == step) {
                next = &element;
                break;
            }
        }
        if (!next)
            return fallback;
        at = next;
    }
    return at->text.trimmed();
}

// An absent attribute gives an empty string, so callers cannot rely on the result to tell it from
// an empty one.
QString XmlElement::attribute(const char *wanted) const
{
    for (const auto &attribute : attributes) {
        if (attribute.first == QLatin1String(wanted))
            return attribute.second;
    }
    return QString();
}

// Keeps the open elements on a stack, so its top is the parent of whatever comes next. When this
// returns false, root may already hold part of the document and must not be used.
bool readXml(const QByteArray &bytes, XmlElement &root, QString &error)
{
    QXmlStreamReader reader(bytes);
    // Raw pointers into the children vectors stay valid here because only the innermost open
    // element gains children. A vector can reallocate only when its earlier elements are closed
    // and off the stack.
    std::vector<XmlElement *> stack;
    int elements = 0;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            error = QStringLiteral("a document type declaration is not accepted");
            return false;
        // Predefined entities such as &amp; arrive as Characters, so only references the parser
        // could not resolve come here.
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("undeclared entity reference");
            return false;
        case QXmlStreamReader::StartElement: {
            // The stack is measured before the push: with 63 open elements the 64th level is still
            // accepted, with 64 open the next one is refused. Checking before the element is
            // created keeps the tree within both limits.
            if (++elements > kMaxElements || int(stack.size()) >= kMaxDepth) {
                error = QStringLiteral("document too large or too deep");
                return false;
            }
            XmlElement *element;
            if (stack.empty()) {
                if (haveRoot) {
                    error = QStringLiteral("more than one root element");
                    return false;
                }
                haveRoot = true;
                // Clears what the caller's object held before, since the code below only appends.
                root = XmlElement();
                element = &root;
            } else {
                stack.back()->children.emplace_back();
                element = &stack.back()->children.back();
            }
            // The parser has already resolved the prefix to its namespace, so senders may choose
            // their own prefixes.
            element->ns = reader.namespaceUri().toString();
            element->name = reader.name().toString();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element->attributes.emplace_back(attribute.name().toString(),
                                                 attribute.value().toString());
            stack.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The parser reports an end only for an element it has started, so the stack is not
            // empty here.
            stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text can come in several pieces, around child elements for instance, so it is
            // appended. Whitespace between elements is collected too, which is why textAt() trims.
            // Outside the root there is no element to take it.
            if (!stack.empty())
                stack.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // A syntax error also ends the loop, so it has to be told apart from a normal end of the
    // document.
    if (reader.hasError()) {
        error = QStringLiteral("not well-formed XML: %1").arg(reader.errorString());
        return false;
    }
    if (!haveRoot) {
        error = QStringLiteral("no root element");
        return false;
    }
    return true;
}

// header and action point into request.envelope. A copied SoapRequest would still point into the
// original, so the filled object has to stay in place while they are used.
bool readSoapRequest(const QByteArray &bytes, SoapRequest &request, QString &error)
{
    // Resets the pointers of an earlier request before readXml() replaces the tree they led into.
    request = SoapRequest();
    if (!readXml(bytes, request.envelope, error))
        return false;
    const XmlElement &envelope = request.envelope;
    // The namespace decides the version: a SOAP 1.1 envelope has the same local name but is
    // refused here.
    if (envelope.name != QLatin1String("Envelope") || envelope.ns != QLatin1String(ns::soapEnvelope)) {
        error = QStringLiteral("not a SOAP 1.2 envelope");
        return false;
    }
    request.header = envelope.child(ns::soapEnvelope, "Header");
    const XmlElement *body = envelope.child(ns::soapEnvelope, "Body");
    if (!body || body->children.empty()) {
        error = QStringLiteral("the envelope has no body element");
        return false;
    }
    // Further body elements are ignored. The check above guarantees that front() exists.
    request.action = &body->children.front();
    return true;
}

// Single quotes are left as they are, so an escaped text placed in an attribute needs double
// quotes around it.
QString xmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray soapEnvelope(const QString &body, const QString &header)
{
    // The declarations are filled in two steps because this form of arg() takes at most nine
    // strings.
    QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<env:Envelope xmlns:env=\"%1\" xmlns:tds=\"%2\" xmlns:trt=\"%3\" xmlns:tt=\"%4\" "
        "xmlns:tptz=\"%5\" xmlns:timg=\"%6\" xmlns:tmd=\"%7\" xmlns:tev=\"%8\" xmlns:wsnt=\"%9\" ")
                       .arg(QLatin1String(ns::soapEnvelope), QLatin1String(ns::device),
                            QLatin1String(ns::media), QLatin1String(ns::schema),
                            QLatin1String(ns::ptz), QLatin1String(ns::imaging),
                            QLatin1String(ns::deviceIo), QLatin1String(ns::events),
                            QLatin1String(ns::notification));
    text += QStringLiteral("xmlns:wsa=\"%1\" xmlns:tns1=\"%2\" xmlns:tse=\"%3\" xmlns:trp=\"%4\" "
                           "xmlns:ter=\"%5\">")
                .arg(QLatin1String(ns::addressing), QLatin1String(ns::topics),
                     QLatin1String(ns::search), QLatin1String(ns::replay),
                     QLatin1String(ns::error));
    // Header and body are appended and not passed through arg(), so a "%1" inside them is not
    // taken for a placeholder.
    if (!header.isEmpty())
        text += QStringLiteral("<env:Header>") + header + QStringLiteral("</env:Header>");
    text += QStringLiteral("<env:Body>") + body + QStringLiteral("</env:Body></env:Envelope>\n");
    return text.toUtf8();
}

// Only reason is escaped. The code and subcodes go in as given, and their prefixes must be among
// those soapEnvelope() declares.
QByteArray soapFault(const QString &code, const QStringList &subcodes, const QString &reason)
{
    QString inner;
    // Builds from the innermost subcode outwards: for subcodes A, B the first round wraps B, the
    // second puts that behind the value A, so B ends up nested in A. With an empty list nothing is
    // inserted.
    for (int i = subcodes.size() - 1; i >= 0; --i)
        inner = QStringLiteral("<env:Subcode><env:Value>%1</env:Value>%2</env:Subcode>")
                    .arg(subcodes.at(i), inner);
    return soapEnvelope(QStringLiteral("<env:Fault><env:Code><env:Value>%1</env:Value>%2"
                                       "</env:Code><env:Reason><env:Text xml:lang=\"en\">%3"
                                       "</env:Text></env:Reason></env:Fault>")
                            .arg(code, inner, xmlEscape(reason)));
}

} // namespace onvif
} // namespace devsim
