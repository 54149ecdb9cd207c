/*
 * Turns weekly task rows into an XML document on disk and reads such a document back into plain
 * week and slot values. Both writers build the whole document in memory and hand it to save(),
 * which does the writing to disk. read() judges a week by its Day alone and passes the other
 * attributes on as found, so their meaning is left to the caller, with parseTime() there for the
 * times. No state is kept between calls: the path is the only link between a write and a later
 * read.
 */
#include "VideoWallBlocks/TaskPlanFile.h"

#include "Database/StoreCommon.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

const char *const TaskPlanFile::kFileName = "PLAN.xml";

namespace {

const QString kRoot = QStringLiteral("Tasks");
const QString kWeek = QStringLiteral("Week");
const QString kPlan = QStringLiteral("Plan");
const QString kTotal = QStringLiteral("total");
const QString kDay = QStringLiteral("Day");
const QString kCount = QStringLiteral("Count");
const QString kView = QStringLiteral("View");
const QString kBegin = QStringLiteral("BeginTime");
const QString kEnd = QStringLiteral("EndTime");
constexpr int kIndent = 4;

std::optional<QString> attributeOf(const QDomElement &element, const QString &name)
{
    // attribute() gives an empty string for a missing attribute too, so presence is asked first to
    // keep the two cases apart.
    if (!element.hasAttribute(name))
        return std::nullopt;
    return element.attribute(name);
}

bool save(const QDomDocument &document, const QString &path)
{
    // A file the operator made read-only is left alone, whoever runs the program.
    const QFileInfo existing(path);
    if (existing.exists()
        && (existing.isDir() || !(existing.permissions() & QFileDevice::WriteOwner))) {
        qDebug() << "open for add error..." << path;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "open for add error..." << path << file.errorString();
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    document.save(stream, kIndent, QDomNode::EncodingFromDocument);
    // The stream buffers its text, so it is flushed before its status is read and before commit()
    // puts the new file in place. Without a commit the save file drops what was written and the
    // old file stays.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        qDebug() << "open for add error..." << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool TaskPlanFile::write(const QList<TvWallTaskPlanInfo> &rows, const QString &path)
{
    // The name given here creates the document type node, which is saved ahead of the root.
    QDomDocument document(kRoot);
    QDomElement root = document.createElement(kRoot);
    document.appendChild(root);
    int total = 0;
    for (const TvWallTaskPlanInfo &row : rows) {
        QDomElement week = document.createElement(kWeek);
        week.setAttribute(kDay, QString::number(row.week));
        int count = 0;
        for (const TvWallTaskPlanInfo::Task &task : row.task) {
            QDomElement plan = document.createElement(kPlan);
            plan.setAttribute(kView, QString::number(task.view));
            plan.setAttribute(kBegin, store::fieldText(task.timestart));
            plan.setAttribute(kEnd, store::fieldText(task.timestop));
            week.appendChild(plan);
            // A task without a view is still written as a Plan but not counted: views 3, 0, 5, 0
            // give four Plans and a Count of 2.
            if (task.view > 0)
                ++count;
        }
        week.setAttribute(kCount, QString::number(count));
        total += count;
        root.appendChild(week);
    }
    root.setAttribute(kTotal, QString::number(total));
    return save(document, path);
}

bool TaskPlanFile::writeEmpty(const QString &path)
{
    QDomDocument document(kRoot);
    document.appendChild(document.createElement(kRoot));
    return save(document, path);
}

bool TaskPlanFile::read(QList<TaskPlanWeek> &weeks, const QString &path)
{
    // Cleared before anything can fail, so a false return never leaves weeks from an earlier read.
    weeks.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "open for add error..." << path;
        return false;
    }
    QDomDocument document;
    QString error;
    if (!document.setContent(&file, &error)) {
        qDebug() << "add setcontent error:" << error;
        return false;
    }
    // Element names are not checked: any child of the root is a Week, any child of a Week a
    // Plan. Other nodes take no position.
    const QDomElement root = document.documentElement();
    for (QDomElement element = root.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const std::optional<QString> day = attributeOf(element, kDay);
        bool number = false;
        // `number` stays false for a missing or non-numeric Day, so one test below rejects those
        // as well as a Day of 8. Weeks that repeat a Day are not merged; each gives its own entry.
        const int value = day ? day->toInt(&number) : 0;
        if (!number || value < 1 || value > 7)
            continue;
        TaskPlanWeek week;
        week.day = value;
        week.count = attributeOf(element, kCount);
        // Missing Plans are not padded, so a week may hold fewer than kPlans entries, or none.
        for (QDomElement plan = element.firstChildElement();
             !plan.isNull() && week.plans.size() < kPlans; plan = plan.nextSiblingElement()) {
            week.plans.append({attributeOf(plan, kView), attributeOf(plan, kBegin),
                               attributeOf(plan, kEnd)});
        }
        weeks.append(week);
    }
    return true;
}

QTime TaskPlanFile::parseTime(const std::optional<QString> &text)
{
    if (!text)
        return QTime(0, 0, 0);
    // Two digits each, as the table stores them.
    if (text->size() != 8 || text->at(2) != QLatin1Char(':') || text->at(5) != QLatin1Char(':'))
        return QTime();
    for (int i : {0, 1, 3, 4, 6, 7}) {
        const QChar c = text->at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QTime();
    }
    // The checks above settle the form and the parser settles the range: "7:05:00" already failed
    // on its length, while "24:00:00" gets this far and comes back invalid.
    return QTime::fromString(*text, QStringLiteral("HH:mm:ss"));
}
