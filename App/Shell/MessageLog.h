#pragma once

#include <QString>
#include <QtGlobal>

// The message log "vws700log.txt" in the working folder: debug, critical and fatal messages
// that name "TvWall", one line each, from any thread.
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// The line written for a message, or an empty text when the message is not logged.
QString messageLogLine(QtMsgType type, const QMessageLogContext &context, const QString &text);
