#pragma once

#include "Records/VisitorDBInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QDateTime;

// The rules of the visit records page that need no widget: the search condition, the page
// arithmetic and the texts of a row.
namespace visitorrecords {

constexpr int kRowsPerPage = 50;
// The name field holds 31 bytes and its terminating zero.
constexpr int kNameBytes = int(sizeof(VisitorDBInfo::name)) - 1;

// "AutoRecog" ... "RejectVisit" for the types 1 to 4, empty for any other.
QString typeText(int passReason);
// The texts the spreadsheet carries: "OutsideVistor" and "RejectPass" differ from the
// table's, and any other type is "Unknown".
QString exportTypeText(int passReason);

// The text in UTF-8, at most `maxBytes` long, cut before a character that does not fit
// whole (a name cut inside a character would never match a stored one).
QByteArray utf8Prefix(const QString &text, int maxBytes);

// Zero-filled but for the name, the type and the time range ("yyyy-MM-dd hh:mm:ss").
VisitorDBInfo searchCondition(const QString &name, int passReason, const QDateTime &start,
                              const QDateTime &stop);

// Pages for `results` records; 0 for none.
int pageCount(int results);
// The first record of a 1-based page, and how many of `results` it shows.
int pageStart(int page);
int rowsOnPage(int page, int results);

// The five cells of a table row: number, name, type, visit time, visit reason.
QStringList rowTexts(const VisitorDBInfo &visit, int number);

} // namespace visitorrecords
