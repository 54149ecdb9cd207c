#pragma once

#include "Records/PersonDBInfo.h"
#include "Records/VisitorRegisterInfo.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>

// What the visitor gate decides, apart from its widgets: which candidate of a compare reply
// wins, whether it is a match, and the visit row and texts it writes.
namespace visitorgate {

// A candidate scores at least this to be let through (or named on the blacklist).
constexpr int kMatchScore = 81;
// The organisation of the blacklist's persons.
constexpr int kBlacklistOrg = -1;
// The alarm output that drives the gate, and how long it stays on.
constexpr int kGateOutput = 1;
constexpr int kGateOpenMs = 2000;
// A compare unanswered this long no longer holds up the next one.
constexpr int64_t kCompareTimeoutMs = 10000;
// Visits registered by the face compare.
constexpr int kPassAutomatic = 1;

struct Candidate
{
    int personId = 0;
    int score = 0;
};

// The first entry whose score beats every earlier one, starting from 0, so scores of 0 or
// less never win. A negative count, or missing arrays, read as no candidate.
Candidate bestCandidate(int count, const int32_t *personIds, const int32_t *scores);
inline bool isMatch(const Candidate &candidate)
{
    return candidate.score >= kMatchScore;
}

// The visit of a recognised person, at that local time.
VisitorRegisterInfo visitRecord(const PersonDBInfo &person, const QDateTime &time);

// The capture's time text, "yyyy:MM:dd:HH:mm:ss".
QString captureTimeText(const QDateTime &time);

// JPEG bytes as a picture; null for no bytes or bytes that do not decode.
QImage decodeJpeg(const char *bytes, int length);

} // namespace visitorgate
