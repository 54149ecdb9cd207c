#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace odsdk {

// One element of a reply as read: namespace, local name, attributes, text and children.
struct XmlNode
{
    QString ns;
    QString name;
    QVector<QPair<QString, QString>> attributes;
    QString text;
    QVector<XmlNode> children;

    // The first child of that local name (any namespace), or null.
    const XmlNode *child(const QString &localName) const;
    // Children of that local name.
    QVector<const XmlNode *> all(const QString &localName) const;
    // The element at a path of local names separated by '/', or null.
    const XmlNode *at(const QString &path) const;
    QString textAt(const QString &path) const;
    QString attribute(const QString &localName) const;
    // The first element of that local name anywhere below, or null.
    const XmlNode *find(const QString &localName) const;
};

constexpr int kReplyLimit = 1024 * 1024;

// Reads a whole document; false with a reason for bodies over 1 MiB, a document type
// declaration, or XML that is not well-formed.
bool readXml(const QByteArray &bytes, XmlNode &root, QString &error);

// Escapes text for an element or an attribute.
QString xmlEscape(const QString &text);

} // namespace odsdk
