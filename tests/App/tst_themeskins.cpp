// The branding read from "Theme/tc.ini" and the skin switch.

#include "ConfigKeys.h"
#include "MainWindowPointer.h"
#include "Theme.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTextCodec>
#include <QWidget>
#include <QtTest>

namespace {

// Saves into the current directory and returns the absolute path, so an entry that holds it does
// not depend on how relative names are resolved. The format is passed explicitly and does not
// follow from the suffix.
QString makePicture(const QString &name, const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(name, "PNG");
    return QDir::current().absoluteFilePath(name);
}

// QVERIFY returns from the function it stands in, which is why this helper is void: a failed open
// is recorded, but the calling test goes on with its next line. The file closes at the end of the
// scope, so the bytes are written out before the caller continues.
void writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Theme is one shared instance, so every test function and data row gets a new one: init() removes
// the two settings files and cleanup() destroys the instance. A test that needs settings has to
// write them before its first call of Theme::instance().
class TestThemeSkins : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKeyLandsInItsAccessor();
    void boldWeight_data();
    void boldWeight();
    void missingOrBinaryFile_data();
    void missingOrBinaryFile();
    void builtInSkin_data();
    void builtInSkin();
    void skinThatIsNoPictureKeepsThePath();
    void skinFromConfigAndScaling();
    void skinLogoFallsBackToTheLogo();
};

void TestThemeSkins::init()
{
    QDir().mkpath(QStringLiteral("Theme"));
    QFile::remove(QStringLiteral("Theme/tc.ini"));
    QFile::remove(ConfigKeys::fileName);
}

// QtTest calls this after a failed test too. The pointer has to be reset because
// skinFromConfigAndScaling() registers a window that is a local variable and is gone by now.
void TestThemeSkins::cleanup()
{
    setMainWindow(nullptr);
    Theme::destroyInstanceForTests();
}

void TestThemeSkins::everyKeyLandsInItsAccessor()
{
    // The seven pictures all differ in size, so a size alone tells which file an accessor loaded.
    // The two blue progress pictures are told apart only by their widths, 30 and 31.
    const QString logo = makePicture("logo.png", QSize(40, 20), Qt::red);
    const QString skinLogo = makePicture("skinlogo.png", QSize(41, 21), Qt::green);
    const QString zh = makePicture("zh.png", QSize(30, 10), Qt::blue);
    const QString en = makePicture("en.png", QSize(31, 10), Qt::blue);
    const QString left = makePicture("l.png", QSize(3, 8), Qt::gray);
    const QString right = makePicture("r.png", QSize(4, 8), Qt::gray);
    const QString center = makePicture("c.png", QSize(5, 8), Qt::gray);
    // The arg() call with several strings replaces all seven markers in one pass, so a percent
    // sign inside a path is not taken for another marker. The text goes through UTF-8 both ways
    // because the main title is not ASCII.
    const QByteArray ini = QString::fromUtf8(
        "[MAIN_TITLE]\nstring=视频监控平台\nx=120\ny=40\nfont=Arial\nfont_bold=1\n"
        "font_size=28\nfont_rgb_r=250\nfont_rgb_g=251\nfont_rgb_b=252\n"
        "[SUB_TITLE]\nstring=Operator Workstation\nx=130\ny=90\nfont=Sans\nfont_bold=0\n"
        "font_size=14\nfont_rgb_r=10\nfont_rgb_g=20\nfont_rgb_b=30\n"
        "[string]\nversion=V2.1.0 build 7\n"
        "[color]\nRGB_R=1\nRGB_G=128\nRGB_B=255\n"
        "[img]\nlogo=%1\nskinlogo=%2\nprogress_main_zh_CN=%3\nprogress_main_en=%4\n"
        "progress_bar_left=%5\nprogress_bar_right=%6\nprogress_bar_center=%7\n"
        "[loginwindow]\nlogo=:/login/logo.png\nlogo_x=10\nlogo_y=20\nlogo_w=100\nlogo_h=50\n")
        .arg(logo, skinLogo, zh, en, left, right, center).toUtf8();
    writeText(QStringLiteral("Theme/tc.ini"), ini);

    Theme *theme = Theme::instance();
    QCOMPARE(theme->mainTitle(), QString::fromUtf8("视频监控平台"));
    QCOMPARE(theme->subTitle(), QStringLiteral("Operator Workstation"));
    QCOMPARE(theme->mainTitlePos(), QPoint(120, 40));
    QCOMPARE(theme->subTitlePos(), QPoint(130, 90));
    QCOMPARE(theme->mainTitleFont().family(), QStringLiteral("Arial"));
    QCOMPARE(theme->mainTitleFont().pixelSize(), 28);
    QCOMPARE(theme->subTitleFont().family(), QStringLiteral("Sans"));
    QCOMPARE(theme->subTitleFont().pixelSize(), 14);
    QCOMPARE(theme->mainTitleColor(), QColor(250, 251, 252));
    QCOMPARE(theme->subTitleColor(), QColor(10, 20, 30));
    QCOMPARE(theme->version(), QStringLiteral("V2.1.0 build 7"));
    QCOMPARE(theme->color(), QColor(1, 128, 255));
    QCOMPARE(theme->logoPixmap(true).size(), QSize(40, 20));
    QCOMPARE(theme->logoPixmap(false).size(), QSize(41, 21));
    QCOMPARE(theme->progressMainZh().size(), QSize(30, 10));
    QCOMPARE(theme->progressMainEn().size(), QSize(31, 10));
    QCOMPARE(theme->progressBarLeft().size(), QSize(3, 8));
    QCOMPARE(theme->progressBarRight().size(), QSize(4, 8));
    QCOMPARE(theme->progressBarCenter().size(), QSize(5, 8));
    QCOMPARE(theme->loginLogoPath(), QStringLiteral(":/login/logo.png"));
    // The rectangle ends at x + w - 1 and y + h - 1.
    QCOMPARE(theme->loginLogoRect().left(), 10);
    // With x = 10 and w = 100 this is 10 + 100 - 1 = 109; the bottom edge below is 20 + 50 - 1 =
    // 69.
    QCOMPARE(theme->loginLogoRect().right(), 109);
    QCOMPARE(theme->loginLogoRect().top(), 20);
    QCOMPARE(theme->loginLogoRect().bottom(), 69);
    QVERIFY(theme->isDefaultSkin());
}

void TestThemeSkins::boldWeight_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("weight");
    // On the font weight scale of Qt 5, 75 is QFont::Bold and 50 is QFont::Normal. The rows show
    // that only the value 1 makes a title bold, not just any number other than zero.
    QTest::newRow("1 is bold") << "1" << 75;
    QTest::newRow("2 is normal") << "2" << 50;
    QTest::newRow("0 is normal") << "0" << 50;
    QTest::newRow("text is normal") << "bold" << 50;
}

void TestThemeSkins::boldWeight()
{
    QFETCH(QString, value);
    QFETCH(int, weight);
    // Each row's file differs in size, so the settings cache cannot hand out the last one.
    static int row = 0;
    // The value occurs twice and the padding grows by one, so the variable part is 3, 4, 5 and
    // then 12 characters long over the four rows. The counter is static because it has to survive
    // from one row to the next.
    writeText(QStringLiteral("Theme/tc.ini"),
              QStringLiteral("[MAIN_TITLE]\nfont_bold=%1\n[SUB_TITLE]\nfont_bold=%1\n"
                             "[pad]\nrow=%2\n")
                  .arg(value, QString(++row, 'x')).toUtf8());
    QCOMPARE(Theme::instance()->mainTitleFont().weight(), weight);
    QCOMPARE(Theme::instance()->subTitleFont().weight(), weight);
}

void TestThemeSkins::missingOrBinaryFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing file") << QByteArray() << false;
    QByteArray binary;
    // 91 is odd, so the first 256 steps produce every byte value once, zero and line breaks
    // included; the other 44 repeat the start.
    for (int i = 0; i < 300; ++i)
        binary.append(char((i * 91 + 7) % 256));
    // Without brackets and equals signs the bytes cannot form a section or a key with a value by
    // accident, so the defaults are the only right answer.
    binary.replace('[', '.').replace('=', '.');
    QTest::newRow("binary file") << binary << true;
    // The first name has no file behind it; the second is the settings file itself, which exists
    // but holds no image. Both have to end in a null pixmap.
    QTest::newRow("pictures that do not load")
        << QByteArray("[img]\nlogo=nothing.png\nskinlogo=Theme/tc.ini\n") << true;
}

void TestThemeSkins::missingOrBinaryFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    if (exists)
        writeText(QStringLiteral("Theme/tc.ini"), content);
    Theme *theme = Theme::instance();
    QCOMPARE(theme->mainTitle(), QString());
    QCOMPARE(theme->subTitle(), QString());
    QCOMPARE(theme->version(), QString());
    QCOMPARE(theme->mainTitlePos(), QPoint(0, 0));
    QCOMPARE(theme->subTitlePos(), QPoint(0, 0));
    // Black is a valid colour. An invalid QColor would not compare equal to it, so a missing entry
    // must yield real black.
    QCOMPARE(theme->color(), QColor(Qt::black));
    QCOMPARE(theme->mainTitleColor(), QColor(Qt::black));
    QCOMPARE(theme->subTitleColor(), QColor(Qt::black));
    QVERIFY(theme->logoPixmap(true).isNull());
    QVERIFY(theme->logoPixmap(false).isNull());
    QVERIFY(theme->progressMainZh().isNull());
    QVERIFY(theme->progressBarCenter().isNull());
    QCOMPARE(theme->loginLogoRect(), QRect(0, 0, 0, 0));
    QCOMPARE(theme->loginLogoPath(), QString());
    QVERIFY(theme->isDefaultSkin());
}

void TestThemeSkins::builtInSkin_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("as written") << ":/skin/skin_1";
    QTest::newRow("other letter case") << ":/SKIN/skin_1";
    QTest::newRow("all capitals") << ":/SKIN/SKIN_1";
}

void TestThemeSkins::builtInSkin()
{
    QFETCH(QString, path);
    const QString picture = makePicture("skin.png", QSize(64, 48), Qt::darkCyan);
    Theme *theme = Theme::instance();
    // A picture has to be in use first, so that going to the built-in skin is a real change. The
    // spy is created after this call and therefore counts only the second switch.
    theme->setSkin(picture);
    QVERIFY(!theme->isDefaultSkin());
    QSignalSpy spy(theme, &Theme::changedToDefaultSkin);
    theme->setSkin(path);
    QVERIFY(theme->isDefaultSkin());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // The built-in skin does not replace the stored path: the last picture stays remembered.
    QCOMPARE(theme->skinPath(), picture);
}

void TestThemeSkins::skinThatIsNoPictureKeepsThePath()
{
    const QString picture = makePicture("skin.png", QSize(64, 48), Qt::darkCyan);
    writeText(QStringLiteral("notapicture.png"), "plain text, not a picture");
    Theme *theme = Theme::instance();
    QSignalSpy spy(theme, &Theme::changedToDefaultSkin);
    theme->setSkin(picture);
    // The signal argument is true for the default skin and false for a picture. takeFirst() also
    // removes the entry, so the next check reads the signal of the next switch.
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    QCOMPARE(theme->skinPath(), picture);
    // The suffix promises a PNG but the content is text, so loading fails: the theme goes to the
    // default skin and keeps the path of the last good picture.
    theme->setSkin(QDir::current().absoluteFilePath("notapicture.png"));
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QVERIFY(theme->isDefaultSkin());
    QCOMPARE(theme->skinPath(), picture);
    QVERIFY(theme->skinPixmap(false).isNull());
}

void TestThemeSkins::skinFromConfigAndScaling()
{
    const QString picture = makePicture("skin.png", QSize(64, 48), Qt::darkCyan);
    {
        // The block ends the life of the QSettings object, which writes its values to disk before
        // the theme is created below.
        QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
        config.setValue(ConfigKeys::skinPath, picture);
    }
    Theme *theme = Theme::instance();
    QVERIFY(!theme->isDefaultSkin());
    QCOMPARE(theme->skinPath(), picture);
    // Without a main window: the picture as it is, the rectangle unchanged.
    QCOMPARE(theme->skinPixmap(true).size(), QSize(64, 48));
    QCOMPARE(theme->mapRectFromGlobal(QRect(5, 6, 7, 8)), QRect(5, 6, 7, 8));

    QWidget window;
    window.resize(320, 200);
    window.move(100, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    setMainWindow(&window);
    QCOMPARE(theme->skinPixmap(true).size(), QSize(320, 200));
    QCOMPARE(theme->skinPixmap(false).size(), QSize(64, 48));
    // The window system may place the window elsewhere than asked, so the origin is measured
    // instead of taken from the move() above.
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const QRect onScreen(origin + QPoint(10, 20), QSize(30, 40));
    QCOMPARE(theme->mapRectFromGlobal(onScreen), QRect(10, 20, 30, 40));
}

void TestThemeSkins::skinLogoFallsBackToTheLogo()
{
    const QString logo = makePicture("logo.png", QSize(40, 20), Qt::red);
    writeText(QStringLiteral("Theme/tc.ini"), QStringLiteral("[img]\nlogo=%1\n").arg(logo)
                                                  .toUtf8());
    Theme *theme = Theme::instance();
    QCOMPARE(theme->logoPixmap(false).size(), QSize(40, 20));
    // Equal sizes would not prove that it is the same picture, so the pixels are compared as
    // images.
    QCOMPARE(theme->logoPixmap(false).toImage(), theme->logoPixmap(true).toImage());
}

// Pixmaps and the test window need a full QApplication, which this macro creates.
QTEST_MAIN(TestThemeSkins)
#include "tst_themeskins.moc"
