#pragma once

// Shared by the visitor gate's tests: the logic engine scripted for features, "config.ini" of
// the working folder, enrolled persons written through the store, face alarm notices as the
// alarm gate hands them on, capture pictures, and the visit rows read back.

#include "FakeCoreEngine.h"
#include "RegistryTestSupport.h"

#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Database/SqlVisitorDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/PersonDBInfo.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <memory>
#include <vector>

namespace visitortest {

// An engine with a face feature: its length, the extraction's answer, and what each
// extraction was given.
class ScriptedFaceEngine : public facadetest::FakeCoreEngine
{
public:
    struct Extraction
    {
        QString path;
        bool withBytes = false;
        int width = 0;
        int height = 0;
        int byteCount = 0;
    };

    int GetFeatureSize() override { return featureSize(); }
    int ExtractFeature(const char *path, const char *data, int, int, int width, int height,
                       int byteCount, float *feature) override
    {
        extractions().append({path ? QString::fromUtf8(path) : QString(), data != nullptr,
                              width, height, byteCount});
        if (feature && featureSize() > 0)
            feature[featureSize() - 1] = 0.25f;
        return extractResult();
    }

    static int &featureSize()
    {
        static int size = 128;
        return size;
    }
    static int &extractResult()
    {
        static int result = 1;
        return result;
    }
    static QList<Extraction> &extractions()
    {
        static QList<Extraction> list;
        return list;
    }
};

struct Settings
{
    int layout = 1;
    int passTip = 0;
    QString gateDevice; // empty: no key
};

inline void writeConfig(const Settings &settings)
{
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.clear();
    config.setValue(ConfigKeys::sysLayout, settings.layout);
    config.setValue(ConfigKeys::passTip, settings.passTip);
    if (!settings.gateDevice.isEmpty())
        config.setValue(ConfigKeys::gateDevice, settings.gateDevice);
    config.sync();
}

struct Person
{
    int personId;
    QString name;
    int org;
    int sex;
    int type;
    QString certificate;
    QString company;
    QString picturePath;
};

// Written through the shared store, which the page's own store object shares.
inline bool enrol(const Person &p)
{
    auto person = std::make_unique<PersonDBInfo>();
    person->personId = p.personId;
    store::setFieldText(person->name, p.name);
    person->org = p.org;
    person->sex = p.sex;
    person->type = p.type;
    store::setFieldText(person->certificate, p.certificate);
    store::setFieldText(person->company, p.company);
    store::setFieldText(person->picturePath, p.picturePath);
    SqlVisitorDatabase *visitors = SqlVisitorDatabase::instance();
    visitors->openDatabase();
    return visitors->addPerson(*person, 4) == 0;
}

struct VisitRow
{
    int personId = 0;
    QString name;
    int sex = 0;
    int type = 0;
    QString certificate;
    QString company;
    QString tovistorName;
    int passReason = 0;
    QString visitReason;
    QString visitTime;
    QString picturePath;
};

// The visits of "db_vistor.db", read on a connection of the test's own.
inline QList<VisitRow> visitRows()
{
    QList<VisitRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("visitor-test-reader"));
        db.setDatabaseName(QLatin1String(SqlVisitorDatabase::kFileName));
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral(
                "select personId, name, sex, type, certificate, company, tovistorName, "
                "passReason, visitReason, visitTime, picturePath from vistorInfoTable "
                "order by id"));
            while (query.next()) {
                VisitRow row;
                row.personId = query.value(0).toInt();
                row.name = query.value(1).toString();
                row.sex = query.value(2).toInt();
                row.type = query.value(3).toInt();
                row.certificate = query.value(4).toString();
                row.company = query.value(5).toString();
                row.tovistorName = query.value(6).toString();
                row.passReason = query.value(7).toInt();
                row.visitReason = query.value(8).toString();
                row.visitTime = query.value(9).toString();
                row.picturePath = query.value(10).toString();
                rows.append(row);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("visitor-test-reader"));
    return rows;
}

struct NoticeRelease
{
    void operator()(DEVICENOTICE *notice) const { notice->Release(); }
};
using NoticePtr = std::unique_ptr<DEVICENOTICE, NoticeRelease>;

// A face alarm as the alarm gate hands it on: the type, the device id text and the file, or
// the picture bytes (which the gate itself never sets).
inline NoticePtr faceAlarm(int code, const QString &picturePath, const QString &device = "3",
                           const QByteArray &bytes = QByteArray())
{
    auto *notice = new DEVICENOTICE;
    notice->AddRef();
    notice->type = 804;
    notice->code = code;
    notice->state = 3;
    notice->deviceId = device;
    notice->channel = 1;
    notice->picturePath = picturePath;
    if (!bytes.isEmpty()) {
        notice->pictureSize = bytes.size();
        notice->pictureData = new char[size_t(bytes.size())];
        std::memcpy(notice->pictureData, bytes.constData(), size_t(bytes.size()));
    }
    return NoticePtr(notice);
}

inline QImage picture(const QColor &colour, int width = 160, int height = 120)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture file of one colour in the working folder; its full path.
inline QString savePicture(const QString &name, const QColor &colour)
{
    const QString path = QDir::current().filePath(name);
    picture(colour).save(path, "JPG");
    return path;
}

// The colour in the middle of what a label shows; 0 for nothing.
inline QRgb centreOf(const QLabel *label)
{
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// The records of that message id the fake engine was posted, in order.
inline std::vector<Korv_Proto_t> postedOf(int id)
{
    std::vector<Korv_Proto_t> out;
    for (const Korv_Proto_t &r : registrytest::engine()->posted()) {
        if (r.id == id)
            out.push_back(r);
    }
    return out;
}

inline QByteArray jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

} // namespace visitortest
