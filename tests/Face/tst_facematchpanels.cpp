// The hit panels of the "Face Match" page: the similarity bands, the "similar target" button
// and the panel of further persons sliding in and out, the pictures and their sizes.

#include "FaceMatchTestSupport.h"
#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "MoreDetailWidget.h"
#include "NewVerifyDetailWidget.h"
#include "SingleDetailWidget.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

// The other texts follow from the name: "Ann" gets the address "Ann Road" and the target id "ann".
// Without a picture argument the path stays empty, which stands for a person with no library
// picture.
VerifyAlarmInfo::VerifyPersonInfo person(const QString &name, int similarity,
                                         const QString &picture = QString())
{
    VerifyAlarmInfo::VerifyPersonInfo p;
    p.name = name;
    p.similarity = similarity;
    p.address = name + QStringLiteral(" Road");
    p.picturePath = picture;
    p.targetId = name.toLower();
    return p;
}

// The order of the persons matters. The first fills the panel itself and the others go to the
// panel of further persons. The default device 3 is the one registered before each test.
VerifyAlarmInfo hit(const QList<VerifyAlarmInfo::VerifyPersonInfo> &persons, int device = 3,
                    const QString &capture = QString())
{
    VerifyAlarmInfo info;
    info.alarmType = 153;
    info.deviceId = device;
    info.channel = 1;
    info.time = QDateTime(QDate(2026, 3, 10), QTime(9, 5, 20));
    info.picturePath = capture;
    info.persons = persons;
    return info;
}

// The image has twice the 79 by 91 proportion of the picture labels. PNG keeps colours exactly, so
// a pixel read back later can be compared without tolerance. The file lands in the current folder.
QString picture(const QString &name, const QColor &colour)
{
    QImage image(158, 182, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir::current().filePath(name);
    image.save(path);
    return path;
}

// An empty label gives a null image. Anything else is brought to RGB32, so that whole images and
// single pixels compare by colour whatever format the pixmap had.
QImage shown(QLabel *label)
{
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// One panel is open at a time, held by the test object and replaced by each open(). The registry
// and the facade are made afresh around each test and each data row.
class FaceMatchPanelsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        facetest::addGateDevice();
    }
    void cleanup()
    {
        // The panel is destroyed before the registry it takes its device and channel names from.
        m_panel.reset();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }

    // The rows sit on both sides of each limit: 95 and 94, 85 and 84, 75 and 74, 65 and 64. A
    // limit moved by one, or a comparison that leaves out its own limit, fails on exactly one row.
    void similarityBands_data()
    {
        QTest::addColumn<int>("similarity");
        QTest::addColumn<QString>("colour");
        QTest::newRow("95") << 95 << "#f29c9f";
        QTest::newRow("100") << 100 << "#f29c9f";
        QTest::newRow("94") << 94 << "#f6b37f";
        QTest::newRow("85") << 85 << "#f6b37f";
        QTest::newRow("84") << 84 << "#fff799";
        QTest::newRow("75") << 75 << "#fff799";
        QTest::newRow("74") << 74 << "#cce198";
        QTest::newRow("65") << 65 << "#cce198";
        QTest::newRow("64") << 64 << "#cccccc";
        QTest::newRow("0") << 0 << "#cccccc";
        // A negative value falls into the lowest band and is still written out as it is, "-5%".
        QTest::newRow("-5") << -5 << "#cccccc";
    }
    void similarityBands()
    {
        QFETCH(int, similarity);
        QFETCH(QString, colour);
        // The colour is checked twice, first as the function returns it and then on the painted
        // band, since a right value that never reaches the style would pass the first check alone.
        QCOMPARE(NewVerifyDetailWidget::similarityColour(similarity), colour);
        NewVerifyDetailWidget *panel = open(hit({person(QStringLiteral("Ann"), similarity)}));
        auto *band = panel->findChild<QLabel *>(QStringLiteral("similarity"));
        QCOMPARE(band->text(), QStringLiteral("%1%").arg(similarity));
        QCOMPARE(band->size(), QSize(97, 17));
        // The band as it shows.
        const QImage image = kittest::grab(band);
        // A difference of 2 is allowed for the painting. On failure the message names the colour
        // found.
        QVERIFY2(kittest::near(image.pixel(3, 3), QColor(colour), 2),
                 qPrintable(QColor(image.pixel(3, 3)).name()));
    }

    void onePersonShowsNoMoreButton()
    {
        NewVerifyDetailWidget *panel = open(hit({person(QStringLiteral("Ann"), 90)}));
        auto *more = panel->findChild<QToolButton *>(QStringLiteral("moreButton"));
        // The panel has already been shown by open(), so an invisible button here has been hidden
        // itself and is not merely waiting for its parent.
        QVERIFY(!more->isVisible());
        QVERIFY(more->text().isEmpty());
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("name"))->text(),
                 QStringLiteral("Ann"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("address"))->text(),
                 QStringLiteral("Ann Road"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("device"))->text(),
                 QStringLiteral("Gate"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("time"))->text(),
                 QStringLiteral("2026-03-10 09:05:20"));
        // The expected name is asked of the registry rather than written out, so the test checks
        // that the panel shows what the registry holds for device 3, channel 1.
        ChannelInfo channel;
        QVERIFY(CDevManager::instance()->getChannelName(3, 1, 1, &channel));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("channel"))->text(), channel.name);
    }

    void furtherPersonsSlideInAndOut()
    {
        // Bea alone gets a library picture. Cid has none, so one hit covers both a filled and an
        // empty picture in the sliding panel.
        const QString second = picture(QStringLiteral("bea.png"), QColor("#3070c0"));
        NewVerifyDetailWidget *panel = open(hit({person(QStringLiteral("Ann"), 96),
                                                 person(QStringLiteral("Bea"), 80, second),
                                                 person(QStringLiteral("Cid"), 70)}));
        auto *more = panel->findChild<QToolButton *>(QStringLiteral("moreButton"));
        auto *slider = panel->findChild<MoreDetailWidget *>(QStringLiteral("morePanel"));
        QVERIFY(more->isVisible());
        // The number leaves out the person already on the panel: three persons give "similar
        // target(2)".
        QCOMPARE(more->text(), QStringLiteral("similar target(2)"));
        // The width follows the text, so a longer translation or a larger count is not cut off; 42
        // pixels are added to the width of the text.
        QCOMPARE(more->minimumWidth(), more->fontMetrics().horizontalAdvance(more->text()) + 42);
        // QRect counts its right and bottom edges inclusively. The button therefore touches the
        // right side, while two rows of pixels stay free beneath it: in a panel 172 high its last
        // row is 169.
        QCOMPARE(more->geometry().right(), panel->width() - 1);
        QCOMPARE(more->geometry().bottom(), panel->height() - 3);
        QVERIFY(!slider->isVisible());

        more->click();
        QVERIFY(!more->isVisible());
        QVERIFY(slider->isVisible());
        // The animation is run to its end at once, as the sizes and position below are those of
        // the finished slide.
        finish(panel, "slideIn", QEasingCurve::OutBack);
        const QMargins margins = slider->layout()->contentsMargins();
        QCOMPARE(slider->width(), 220 + margins.left() + margins.right());
        // The product is cut to a whole number: at a height of 172, 0.85 gives 146.2 and the
        // slider is 146 high.
        QCOMPARE(slider->height(), int(0.85 * panel->height()));
        QCOMPARE(slider->x(), panel->width() - slider->width());
        const QList<SingleDetailWidget *> persons = slider->findChildren<SingleDetailWidget *>();
        QCOMPARE(persons.size(), 2);
        QCOMPARE(persons.at(0)->findChild<QLabel *>(QStringLiteral("name"))->text(),
                 QStringLiteral("Bea"));
        QCOMPARE(persons.at(0)->findChild<QLabel *>(QStringLiteral("name"))->toolTip(),
                 QStringLiteral("Bea"));
        QCOMPARE(persons.at(1)->findChild<QLabel *>(QStringLiteral("similarity"))->text(),
                 QStringLiteral("70%"));
        QCOMPARE(shown(persons.at(0)->findChild<QLabel *>(QStringLiteral("picture"))).pixel(5, 5),
                 QColor("#3070c0").rgb());
        QVERIFY(persons.at(1)
                    ->findChild<QLabel *>(QStringLiteral("picture"))
                    ->pixmap(Qt::ReturnByValue)
                    .isNull());

        // Back: the button returns only once the slide-out has run its 1000 ms.
        slider->backButton()->click();
        auto *out = panel->findChild<QPropertyAnimation *>(QStringLiteral("slideOut"));
        QVERIFY(out);
        QCOMPARE(out->duration(), 1000);
        QCOMPARE(out->easingCurve().type(), QEasingCurve::BezierSpline);
        // One millisecond before the end nothing has changed over yet: the button is still hidden
        // and the slider still visible.
        out->setCurrentTime(999);
        QVERIFY(!more->isVisible());
        QVERIFY(slider->isVisible());
        // Reaching the full duration ends the animation inside this call, so the button and the
        // slider can be checked at once without an event loop.
        out->setCurrentTime(1000);
        QVERIFY(more->isVisible());
        QVERIFY(!slider->isVisible());
        // The slider is left just beyond the right edge, with its left side at the panel's width.
        QCOMPARE(slider->x(), panel->width());
    }

    void pictures()
    {
        const QString library = picture(QStringLiteral("library.png"), QColor("#20a040"));
        // The capture path leads nowhere, while the library picture exists, so the two labels are
        // tested apart: the capture falls back to the built-in person and the target shows its
        // file.
        NewVerifyDetailWidget *panel =
            open(hit({person(QStringLiteral("Ann"), 90, library)}, 3, "/no/such/capture.jpg"));
        const QImage fallback =
            QImage(QStringLiteral(":/common/demo-person")).convertToFormat(QImage::Format_RGB32);
        // Without this check a missing resource would compare equal to an empty label, and the
        // fallback test would pass for nothing.
        QVERIFY(!fallback.isNull());
        QCOMPARE(shown(panel->findChild<QLabel *>(QStringLiteral("capture"))), fallback);
        QCOMPARE(shown(panel->findChild<QLabel *>(QStringLiteral("target"))).pixel(3, 3),
                 QColor("#20a040").rgb());

        // A missing library picture leaves the target empty.
        NewVerifyDetailWidget *bare = open(hit({person(QStringLiteral("Ann"), 90, "/no.png")}));
        // The second open() has destroyed the first panel, so from here on the labels must be
        // looked up through the new one.
        auto *target = bare->findChild<QLabel *>(QStringLiteral("target"));
        QVERIFY(target->pixmap(Qt::ReturnByValue).isNull());
    }

    void unknownDeviceLeavesItsTextEmpty()
    {
        // Device 77 is not registered, so there is no name to find. The panel must still open and
        // leave both texts empty.
        NewVerifyDetailWidget *panel = open(hit({person(QStringLiteral("Ann"), 90)}, 77));
        QVERIFY(panel->findChild<QLabel *>(QStringLiteral("device"))->text().isEmpty());
        QVERIFY(panel->findChild<QLabel *>(QStringLiteral("channel"))->text().isEmpty());
    }

    void pictureWidthsFollowTheirHeight_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("list height") << QSize(700, 172);
        QTest::newRow("taller") << QSize(700, 260);
        QTest::newRow("shorter") << QSize(700, 120);
    }
    void pictureWidthsFollowTheirHeight()
    {
        QFETCH(QSize, size);
        NewVerifyDetailWidget *panel = open(hit({person(QStringLiteral("Ann"), 90)}));
        panel->resize(size);
        // The new size reaches the labels through layout events, so these are processed before the
        // labels are measured.
        QCoreApplication::processEvents();
        for (const char *name : {"capture", "target"}) {
            auto *label = panel->findChild<QLabel *>(QLatin1String(name));
            // A collapsed label would satisfy the proportion with 0 by 0, so a real height is
            // required first.
            QVERIFY(label->height() > 40);
            // Whole-number arithmetic, as for a height of 150: 150 * 79 / 91 gives 130.
            QCOMPARE(label->width(), label->height() * 79 / 91);
        }
    }

private:
    // Hands out a borrowed pointer that lasts until the next open() or cleanup(). The panel is
    // sized and filled before it is shown, and the events are then processed so that visibility
    // and geometry are settled for the caller.
    NewVerifyDetailWidget *open(const VerifyAlarmInfo &info)
    {
        m_panel = std::make_unique<NewVerifyDetailWidget>();
        m_panel->resize(700, 172);
        m_panel->setAlarmInfo(info);
        m_panel->show();
        QCoreApplication::processEvents();
        return m_panel.get();
    }
    // Setting the time to the full 1000 ms finishes the slide without waiting a second. The
    // duration and the easing curve are checked beforehand, since the jump would hide a wrong one.
    static void finish(QWidget *panel, const char *name, QEasingCurve::Type curve)
    {
        auto *slide = panel->findChild<QPropertyAnimation *>(QLatin1String(name));
        QVERIFY(slide);
        QCOMPARE(slide->duration(), 1000);
        QCOMPARE(slide->easingCurve().type(), curve);
        slide->setCurrentTime(1000);
    }

    std::unique_ptr<NewVerifyDetailWidget> m_panel;
};

KIT_TEST_MAIN(FaceMatchPanelsTest)
#include "tst_facematchpanels.moc"
