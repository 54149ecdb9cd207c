/*
 * Turns a reply into its HTTP/1.1 bytes: the status line, the generated headers, the reply's own
 * headers, a blank line and the body.
 */
#include "HttpReply.h"

namespace simhttp {

// A status outside the table keeps its number and gets a filler phrase, so 418 is sent as "418
// Status".
QByteArray HttpReply::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

QByteArray HttpReply::serialize(bool keepAlive) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
                     + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    // Written for an empty body too, as 0, so that a client on a kept-alive connection knows where
    // the reply ends.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += (keepAlive && !close) ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &header : headers)
        out += header.first + ": " + header.second + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

} // namespace simhttp
