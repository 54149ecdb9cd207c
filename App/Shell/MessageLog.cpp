/*
 * Turns Qt messages into lines appended to a text file. The handler takes its lock, lets the
 * formatter decide whether a message counts and how it reads, and writes what comes back; an empty
 * line means skip.
 */
#include "MessageLog.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

QString messageLogLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QString prefix;
    switch (type) {
    case QtDebugMsg:
        prefix = QStringLiteral("Debug:");
        break;
    case QtCriticalMsg:
        prefix = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        prefix = QStringLiteral("Fatal:");
        break;
    // Warnings and info messages end here and are dropped.
    default:
        return QString();
    }
    if (!text.contains(QLatin1String("TvWall")))
        return QString();
    // Qt leaves the file name null when a build carries no message context, so a null becomes an
    // empty text.
    const QString place = QStringLiteral("File:(%1) Line:(%2)")
                              .arg(QString::fromUtf8(context.file ? context.file : ""))
                              .arg(context.line);
    const QString time = QStringLiteral("(%1)").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The four values go in with one call, so a "%1" inside the message text is kept as it is.
    return QStringLiteral("%1 %2 %3 %4").arg(prefix, place, text, time);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // One lock round the whole handler, file open and close included, so lines of different
    // threads never interleave.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    const QString line = messageLogLine(type, context, text);
    if (line.isEmpty())
        return;
    QFile file(QStringLiteral("vws700log.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + "\r\n");
    file.flush();
    file.close();
}
