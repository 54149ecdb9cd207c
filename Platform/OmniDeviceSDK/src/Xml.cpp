/*
 * Turns the bytes of a reply into a tree of XmlNode values and looks up elements and attributes in
 * it by local name. readXml() keeps the open elements on a stack and moves each into its parent
 * when it closes. The lookups return pointers into the tree, which hold as long as the tree lives
 * unchanged.
 */
#include "Xml.h"

#include <QXmlStreamReader>

namespace odsdk {

const XmlNode *XmlNode::child(const QString &localName) const
{
    for (const XmlNode &node : children)
        if (node.name == localName)
            return &node;
    return nullptr;
}

QVector<const XmlNode *> XmlNode::all(const QString &localName) const
{
    QVector<const XmlNode *> found;
    for (const XmlNode &node : children)
        if (node.name == localName)
            found.append(&node);
    return found;
}

// Follows the first match at each step and does not go back: for "A/B", a second A is not tried
// when the first has no B. Empty parts are skipped, so an empty path gives this node.
const XmlNode *XmlNode::at(const QString &path) const
{
    const XmlNode *node = this;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        node = node->child(part);
        if (!node)
            return nullptr;
    }
    return node;
}

// A missing element and an empty one both give an empty string; at() tells them apart.
QString XmlNode::textAt(const QString &path) const
{
    const XmlNode *node = at(path);
    return node ? node->text.trimmed() : QString();
}

QString XmlNode::attribute(const QString &localName) const
{
    for (const auto &pair : attributes)
        if (pair.first == localName)
            return pair.second;
    return QString();
}

// Searches depth first: a match deep inside the first child wins over a direct child that comes
// later. The node itself is not tested.
const XmlNode *XmlNode::find(const QString &localName) const
{
    for (const XmlNode &node : children) {
        if (node.name == localName)
            return &node;
        if (const XmlNode *below = node.find(localName))
            return below;
    }
    return nullptr;
}

bool readXml(const QByteArray &bytes, XmlNode &root, QString &error)
{
    if (bytes.size() > kReplyLimit) {
        error = QStringLiteral("the reply is larger than 1 MiB");
        return false;
    }
    QXmlStreamReader reader(bytes);
    QVector<XmlNode> stack;
    bool done = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Reading ends at the declaration, before an entity it declares could be expanded.
        case QXmlStreamReader::DTD:
            error = QStringLiteral("the reply carries a document type declaration");
            return false;
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("the reply refers to an undeclared entity");
            return false;
        case QXmlStreamReader::StartElement: {
            // Up to 65 elements may be open at once; the 66th is refused. This also bounds the
            // recursion of find().
            if (stack.size() > 64) {
                error = QStringLiteral("the reply nests too deeply");
                return false;
            }
            XmlNode node;
            node.ns = reader.namespaceUri().toString();
            node.name = reader.name().toString();
            // Attributes keep their local name without the namespace; if two share one,
            // attribute() returns the first.
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                node.attributes.append(
                    qMakePair(attribute.name().toString(), attribute.value().toString()));
            stack.append(node);
            break;
        }
        case QXmlStreamReader::Characters:
            // Text on either side of a child element is joined into one string. White space
            // outside the root has no open element and is dropped.
            if (!stack.isEmpty())
                stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            XmlNode node = stack.takeLast();
            if (stack.isEmpty()) {
                // Set when the outermost element closes, before the rest is read, so root may be
                // filled even when trailing content makes the result false.
                root = node;
                done = true;
            } else {
                stack.last().children.append(node);
            }
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError() || !done) {
        error = reader.hasError() ? QStringLiteral("the reply is not well-formed XML: %1")
                                        .arg(reader.errorString())
                                  : QStringLiteral("the reply holds no XML document");
        return false;
    }
    return true;
}

// Replaces angle brackets, ampersands and double quotes but not apostrophes, so an attribute value
// must stand in double quotes.
QString xmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace odsdk
