// The skin chooser in a temporary working folder: listing the skin folder, opening, preview,
// save and cancel, adding a picture of one's own, deleting one, the delete label and the look.
#include "ShellTest.h"

#include "ConfigKeys.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SkinChooseWidget.h"

#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <unistd.h>

namespace {

// Drives the real SkinChooseWidget over files that each test lays out under relative paths:
// pictures in "skin", candidates in "picked", and the saved path in the config file. Files and
// config must be in place before makeChooser, because the chooser lists the folder and applies the
// saved skin while it is constructed. Built-in rows come first and custom ones after them, each
// with its path under Qt::UserRole. The applied skin lives in the Theme singleton, so cleanup
// resets it along with the hooks and the main window pointer.
void writePicture(const QString &path, const char *format, const QColor &colour = Qt::red)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, format));
}

QStringList rowTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Starts after the built-in rows and takes the names from the stored paths, since the visible text
// is just a running number.
QStringList customFiles(const QListWidget *list)
{
    QStringList files;
    for (int i = SkinChooseWidget::kBuiltInRows; i < list->count(); ++i)
        files << QFileInfo(list->item(i)->data(Qt::UserRole).toString()).fileName();
    return files;
}

// Reads the config file and not the theme, which tells a saved skin from a previewed one. A
// missing key gives an empty string.
QString savedSkin()
{
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    return config.value(ConfigKeys::skinPath).toString();
}

// The chooser keeps absolute paths for custom skins, so expected values are built the same way
// from the working folder.
QString skinFile(const QString &name)
{
    return QDir(QStringLiteral("skin")).absoluteFilePath(name);
}

} // namespace

class SkinsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and leaves an empty skin folder, no config and no messages.
    void init();
    void cleanup();

    void listsPicturesOfTheSkinFolder();
    void skinFolderThatCannotBeListed();
    void openingWithoutSavedSkin();
    void openingWithASavedSkinDeletedOutside();
    void openingSelectsTheSavedCustomSkin();
    void previewThenCancelRestores();
    void previewThenSaveWritesThePath();
    void saveRefusedWhenConfigCannotBeWritten_data();
    void saveRefusedWhenConfigCannotBeWritten();
    void customAddRefused_data();
    void customAddRefused();
    void customAddCopiesNumbersAndPreviews();
    void customAddKeepsAFileOfTheSameName();
    void deleteOfABuiltInRowRefused();
    void deleteOfACustomRow();
    void deleteOfTheCurrentSkinFallsBack();
    void deleteRemovesOnlyFilesOfTheSkinFolder();
    void deleteLabelOnTheRowUnderTheCursor();
    void grabOfTheChooser();

private:
    SkinChooseWidget *makeChooser();
    void pointAtRow(int row);

    shelltest::Host *m_host = nullptr;
    SkinChooseWidget *m_chooser = nullptr;
    QStringList m_messages;
};

void SkinsTest::init()
{
    QDir(QStringLiteral("skin")).removeRecursively();
    // The config name may be left as a file or, after the test that blocks saving, as a folder.
    // One of the two calls fits; the other just fails without effect.
    QFile::remove(ConfigKeys::fileName);
    QDir().rmdir(ConfigKeys::fileName);
    QDir().mkpath(QStringLiteral("skin"));
    m_messages.clear();
    // Records the text and answers Ok, so a refusal can be checked without a box waiting for a
    // click.
    NMessageBox::setTestHook([this](const QString &text, int, const QString &, int) {
        m_messages << text;
        return int(NMessageBox::Ok);
    });
    m_host = new shelltest::Host;
    m_host->resize(800, 600);
    // The host takes the main window's place for code that asks for one, and so it exists before
    // any chooser is made.
    setMainWindow(m_host);
}

void SkinsTest::cleanup()
{
    // QtTest calls cleanup after a failed test as well, so the teardown belongs here and not at
    // the end of the tests. Setting the pointers to null keeps a test that made no chooser from
    // deleting an old one.
    delete m_chooser;
    m_chooser = nullptr;
    delete m_host;
    m_host = nullptr;
    setMainWindow(nullptr);
    NMessageBox::setTestHook(nullptr);
    SkinChooseWidget::setFileHook(nullptr);
    // Gives back the write permission that the read-only row takes away, also when that test
    // stopped early.
    QFile::setPermissions(ConfigKeys::fileName, QFile::ReadOwner | QFile::WriteOwner);
    // The theme outlives the chooser, so a previewed picture would otherwise still be applied in
    // the next test.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
}

// cleanup deletes the one chooser held in m_chooser, so call this at most once in a test.
SkinChooseWidget *SkinsTest::makeChooser()
{
    m_chooser = new SkinChooseWidget;
    return m_chooser;
}

// Moves the real cursor and sends no event. The delete slot takes no argument and finds its row
// under the cursor, so the chooser must be shown and the row laid out in view before this is
// called.
void SkinsTest::pointAtRow(int row)
{
    QListWidget *list = m_chooser->list();
    const QRect rect = list->visualItemRect(list->item(row));
    QCursor::setPos(list->viewport()->mapToGlobal(rect.center()));
}

void SkinsTest::listsPicturesOfTheSkinFolder()
{
    writePicture(QStringLiteral("skin/b.png"), "PNG");
    writePicture(QStringLiteral("skin/A.jpg"), "JPG");
    writePicture(QStringLiteral("skin/c.BMP"), "BMP");
    // This picture, the text file, the folder with a picture's name and the link made below must
    // all be missing from the list. c.BMP must be in it, so the case of the ending does not
    // matter.
    writePicture(QStringLiteral("skin/d.jpeg"), "JPG");
    QFile text(QStringLiteral("skin/photo.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    QDir().mkpath(QStringLiteral("skin/folder.png"));
    writePicture(QStringLiteral("elsewhere.png"), "PNG");
    // The link's target is absolute because a relative one would be looked up from inside the skin
    // folder.
    QVERIFY(QFile::link(QDir::current().absoluteFilePath(QStringLiteral("elsewhere.png")),
                        QStringLiteral("skin/link.png")));
    SkinChooseWidget *chooser = makeChooser();
    QListWidget *list = chooser->list();
    // Numbers count listed pictures, so the skipped entries leave no gaps: three accepted files
    // give custom skin 1 to 3 after the four built-in rows.
    QCOMPARE(rowTexts(list), (QStringList{"default skin 1", "default skin 2", "default skin 3",
                                          "default skin 4", "custom skin 1", "custom skin 2",
                                          "custom skin 3"}));
    QCOMPARE(customFiles(list), (QStringList{"A.jpg", "b.png", "c.BMP"}));
    // Row 4 is the first custom one. Built-in rows hold resource paths, custom rows absolute file
    // paths.
    QCOMPARE(list->item(4)->data(Qt::UserRole).toString(), skinFile(QStringLiteral("A.jpg")));
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral(":/skin/skin_1"));
    QCOMPARE(list->item(3)->data(Qt::UserRole).toString(), QStringLiteral(":/skin/skin_4"));
    for (int i = 0; i < list->count(); ++i) {
        QCOMPARE(list->item(i)->sizeHint(), QSize(185, 155));
        QVERIFY(!list->item(i)->icon().isNull());
    }
    QCOMPARE(list->viewMode(), QListView::IconMode);
}

void SkinsTest::skinFolderThatCannotBeListed()
{
    // A plain file where the folder should be: nothing to list, nothing to copy into.
    QDir(QStringLiteral("skin")).removeRecursively();
    QFile file(QStringLiteral("skin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    QDir().mkpath(QStringLiteral("picked"));
    writePicture(QStringLiteral("picked/new.png"), "PNG");
    // The hook replaces the file dialog and returns a valid picture, so the refusal comes from the
    // folder and not from the file picked.
    SkinChooseWidget::setFileHook([] { return QStringLiteral("picked/new.png"); });
    SkinChooseWidget *chooser = makeChooser();
    QCOMPARE(chooser->list()->count(), 4);
    chooser->customButton()->click();
    QCOMPARE(m_messages, QStringList{QStringLiteral("failed to open file!")});
    QCOMPARE(chooser->list()->count(), 4);
    // init clears the folder through QDir, which does not remove a plain file of that name, so the
    // test has to do it.
    QVERIFY(QFile::remove(QStringLiteral("skin")));
}

void SkinsTest::openingWithoutSavedSkin()
{
    // Another skin is applied first, so the default seen afterwards was set by opening the
    // chooser.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_2"));
    SkinChooseWidget *chooser = makeChooser();
    QCOMPARE(chooser->list()->currentRow(), 0);
    QVERIFY(Theme::instance()->isDefaultSkin());
}

void SkinsTest::openingWithASavedSkinDeletedOutside()
{
    // The picture is written and removed again, which leaves a saved path that points to nothing.
    // The chooser must fall back to row 0 and the default skin.
    writePicture(QStringLiteral("skin/gone.png"), "PNG");
    shelltest::setConfig(ConfigKeys::skinPath, skinFile(QStringLiteral("gone.png")));
    QVERIFY(QFile::remove(QStringLiteral("skin/gone.png")));
    SkinChooseWidget *chooser = makeChooser();
    QCOMPARE(chooser->list()->count(), 4);
    QCOMPARE(chooser->list()->currentRow(), 0);
    QVERIFY(Theme::instance()->isDefaultSkin());
}

void SkinsTest::openingSelectsTheSavedCustomSkin()
{
    writePicture(QStringLiteral("skin/one.png"), "PNG");
    writePicture(QStringLiteral("skin/two.png"), "PNG", Qt::blue);
    // Compared ignoring case.
    shelltest::setConfig(ConfigKeys::skinPath, skinFile(QStringLiteral("TWO.png")));
    SkinChooseWidget *chooser = makeChooser();
    // one.png is row 4 and two.png row 5. The theme gets the path of the matching row, with the
    // file's own spelling, and not the saved TWO.png.
    QCOMPARE(chooser->list()->currentRow(), 5);
    QVERIFY(!Theme::instance()->isDefaultSkin());
    QCOMPARE(Theme::instance()->skinPath(), skinFile(QStringLiteral("two.png")));
}

void SkinsTest::previewThenCancelRestores()
{
    shelltest::setConfig(ConfigKeys::skinPath, QStringLiteral(":/skin/skin_1"));
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    // Row 2 is the third built-in skin, hence skin_3 below. Setting the current row does not stand
    // for a click here, so the preview slot is called with the index.
    chooser->list()->setCurrentRow(2);
    chooser->onSlotReviewSkin(chooser->list()->currentIndex());
    QCOMPARE(Theme::instance()->skinPath(), QStringLiteral(":/skin/skin_3"));
    QVERIFY(!Theme::instance()->isDefaultSkin());
    chooser->cancelButton()->click();
    QVERIFY(Theme::instance()->isDefaultSkin());
    QVERIFY(!chooser->isVisible());
    // A preview touches the theme alone; the saved path is the same before and after cancelling.
    QCOMPARE(savedSkin(), QStringLiteral(":/skin/skin_1"));
}

void SkinsTest::previewThenSaveWritesThePath()
{
    // No config exists at this point, so saving has to create the file as well as the key.
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    chooser->list()->setCurrentRow(2);
    chooser->onSlotReviewSkin(chooser->list()->currentIndex());
    chooser->saveButton()->click();
    QCOMPARE(savedSkin(), QStringLiteral(":/skin/skin_3"));
    QVERIFY(!chooser->isVisible());
    QCOMPARE(Theme::instance()->skinPath(), QStringLiteral(":/skin/skin_3"));
    // Opened again, the saved skin is the current row; the close button keeps it.
    chooser->onSlotSelCurentSkinStatus();
    chooser->show();
    // The row is found again from what was saved, not from a leftover selection: skin_3 is row 2.
    QCOMPARE(chooser->list()->currentRow(), 2);
    chooser->closeButton()->click();
    QCOMPARE(Theme::instance()->skinPath(), QStringLiteral(":/skin/skin_3"));
    QVERIFY(!chooser->isVisible());
}

void SkinsTest::saveRefusedWhenConfigCannotBeWritten_data()
{
    QTest::addColumn<bool>("folder");
    // Two ways to make writing fail: a file without write permission, and a folder where the file
    // should be, which does not depend on permissions.
    QTest::newRow("read-only config.ini") << false;
    QTest::newRow("a folder named config.ini") << true;
}

void SkinsTest::saveRefusedWhenConfigCannotBeWritten()
{
    QFETCH(bool, folder);
    if (!folder && ::geteuid() == 0)
        QSKIP("root writes read-only files all the same");
    if (folder) {
        QVERIFY(QDir().mkpath(ConfigKeys::fileName));
    } else {
        // An old value is stored before the file becomes read-only, so the test can show that the
        // refused save left it alone.
        shelltest::setConfig(ConfigKeys::skinPath, QStringLiteral(":/skin/skin_1"));
        QVERIFY(QFile::setPermissions(ConfigKeys::fileName, QFile::ReadOwner));
    }
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    chooser->list()->setCurrentRow(3);
    chooser->onSlotReviewSkin(chooser->list()->currentIndex());
    chooser->saveButton()->click();
    // A save that failed leaves the chooser open, in contrast to the successful one, which hides
    // it.
    QVERIFY(chooser->isVisible());
    // With a folder in place of the file there is no old value to compare.
    if (!folder)
        QCOMPARE(savedSkin(), QStringLiteral(":/skin/skin_1"));
    QDir().rmdir(ConfigKeys::fileName);
}

void SkinsTest::customAddRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("format"); // empty: text, none: no file at all
    // The content has to match the ending, so a JPEG named .png fails. A true JPEG named .jpeg
    // fails too, in line with the listing, which leaves that ending out.
    QTest::newRow("a JPEG named .png") << "picked/x.png" << QByteArray("JPG");
    QTest::newRow("a JPEG named .jpeg") << "picked/x.jpeg" << QByteArray("JPG");
    QTest::newRow("a PNG named .bmp") << "picked/x.bmp" << QByteArray("PNG");
    QTest::newRow("text named .png") << "picked/notes.png" << QByteArray();
    QTest::newRow("a file that cannot be read") << "picked/missing.png" << QByteArray("none");
}

void SkinsTest::customAddRefused()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, format);
    QDir().mkpath(QStringLiteral("picked"));
    if (format.isEmpty()) {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
    } else if (format != "none") {
        writePicture(file, format.constData());
    }
    // Captured by value, because the hook stays set until cleanup, when this function's variables
    // are gone.
    SkinChooseWidget::setFileHook([file] { return file; });
    SkinChooseWidget *chooser = makeChooser();
    // Read after the chooser is made, since opening it applies a skin of its own.
    const QString before = Theme::instance()->skinPath();
    chooser->customButton()->click();
    QCOMPARE(m_messages, QStringList{QStringLiteral("failed to open file!")});
    QCOMPARE(chooser->list()->count(), 4);
    // A refused picture must not leave a copy in the folder, or it would appear as a custom skin
    // at the next opening.
    QVERIFY(QDir(QStringLiteral("skin")).entryList(QDir::Files).isEmpty());
    QCOMPARE(Theme::instance()->skinPath(), before);
}

void SkinsTest::customAddCopiesNumbersAndPreviews()
{
    writePicture(QStringLiteral("skin/a.png"), "PNG");
    writePicture(QStringLiteral("skin/b.png"), "PNG", Qt::green);
    QDir().mkpath(QStringLiteral("picked"));
    writePicture(QStringLiteral("picked/new.JPG"), "JPG", Qt::blue);
    SkinChooseWidget::setFileHook([] { return QStringLiteral("picked/new.JPG"); });
    SkinChooseWidget *chooser = makeChooser();
    chooser->customButton()->click();
    QVERIFY(m_messages.isEmpty());
    QListWidget *list = chooser->list();
    // Four built-in rows, two pictures already there and the new one make 7. The new row is number
    // 6, and 6 - 4 + 1 gives "custom skin 3".
    QCOMPARE(list->count(), 7);
    QCOMPARE(list->item(6)->text(), QStringLiteral("custom skin 3"));
    QCOMPARE(list->currentRow(), 6);
    // The copy keeps the name as picked, capital ending included, and row and theme both point to
    // the copy in the skin folder and not to the picked file.
    const QString copied = skinFile(QStringLiteral("new.JPG"));
    QVERIFY(QFile::exists(copied));
    QCOMPARE(list->item(6)->data(Qt::UserRole).toString(), copied);
    QCOMPARE(list->item(6)->sizeHint(), QSize(185, 155));
    QVERIFY(!list->item(6)->icon().isNull());
    QCOMPARE(Theme::instance()->skinPath(), copied);
    QVERIFY(!Theme::instance()->isDefaultSkin());
    // A preview only: nothing saved until "save".
    QCOMPARE(savedSkin(), QString());
}

void SkinsTest::customAddKeepsAFileOfTheSameName()
{
    writePicture(QStringLiteral("skin/same.png"), "PNG", Qt::green);
    // Green and blue pictures differ in their bytes, so overwriting the existing file would be
    // noticed.
    const QByteArray before = [] {
        QFile f(QStringLiteral("skin/same.png"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QDir().mkpath(QStringLiteral("picked"));
    writePicture(QStringLiteral("picked/same.png"), "PNG", Qt::blue);
    SkinChooseWidget::setFileHook([] { return QStringLiteral("picked/same.png"); });
    SkinChooseWidget *chooser = makeChooser();
    chooser->customButton()->click();
    QFile kept(QStringLiteral("skin/same.png"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    // A row is added even though the file in the folder stays as it was: four built-in, the listed
    // one and the new one.
    QCOMPARE(chooser->list()->count(), 6);
    QCOMPARE(chooser->list()->item(5)->text(), QStringLiteral("custom skin 2"));
}

void SkinsTest::deleteOfABuiltInRowRefused()
{
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    // Row 1 is built in. It has no file to delete, so the slot must answer with a message and
    // leave the list alone.
    pointAtRow(1);
    chooser->onSlotItemDeleteAction();
    QCOMPARE(m_messages, QStringList{QStringLiteral("select a custom skin!")});
    QCOMPARE(chooser->list()->count(), 4);
}

void SkinsTest::deleteOfACustomRow()
{
    writePicture(QStringLiteral("skin/a.png"), "PNG");
    writePicture(QStringLiteral("skin/b.png"), "PNG", Qt::green);
    writePicture(QStringLiteral("skin/c.png"), "PNG", Qt::blue);
    shelltest::setConfig(ConfigKeys::skinPath, QStringLiteral(":/skin/skin_2"));
    SkinChooseWidget *chooser = makeChooser();
    chooser->resize(650, 900);
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    // Rows 4, 5 and 6 are a, b and c, so the cursor is over b.png.
    pointAtRow(5);
    // Releasing the mouse on the label, instead of calling the slot, tests their connection as
    // well.
    QTest::mouseRelease(chooser->deleteLabel(), Qt::LeftButton);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!QFile::exists(QStringLiteral("skin/b.png")));
    QCOMPARE(customFiles(chooser->list()), (QStringList{"a.png", "c.png"}));
    // The rows are numbered anew after a deletion: c.png was "custom skin 3" and moves up to 2.
    QCOMPARE(chooser->list()->item(5)->text(), QStringLiteral("custom skin 2"));
    QCOMPARE(Theme::instance()->skinPath(), QStringLiteral(":/skin/skin_2"));
    // The saved skin_2 is row 1, and deleting another row must neither move the selection nor
    // change the theme.
    QCOMPARE(chooser->list()->currentRow(), 1);
    QVERIFY(!chooser->deleteLabel()->isVisible());
}

void SkinsTest::deleteOfTheCurrentSkinFallsBack()
{
    writePicture(QStringLiteral("skin/a.png"), "PNG");
    writePicture(QStringLiteral("skin/b.png"), "PNG", Qt::green);
    shelltest::setConfig(ConfigKeys::skinPath, skinFile(QStringLiteral("b.png")));
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    // Makes sure b.png is really applied before it is deleted; otherwise the fall back to a.png
    // would prove nothing.
    QCOMPARE(Theme::instance()->skinPath(), skinFile(QStringLiteral("b.png")));
    pointAtRow(5);
    chooser->onSlotItemDeleteAction();
    // The new last row becomes the skin; the saved key stays.
    QCOMPARE(Theme::instance()->skinPath(), skinFile(QStringLiteral("a.png")));
    QCOMPARE(chooser->list()->currentRow(), 4);
    QCOMPARE(savedSkin(), skinFile(QStringLiteral("b.png")));
}

void SkinsTest::deleteRemovesOnlyFilesOfTheSkinFolder()
{
    writePicture(QStringLiteral("outside.png"), "PNG");
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    // Passing the list to the constructor appends the item, so it becomes row 4. It is made by
    // hand because listing the folder would not yield a path outside it.
    auto *row = new QListWidgetItem(QStringLiteral("custom skin 1"), chooser->list());
    row->setData(Qt::UserRole, QDir::current().absoluteFilePath(QStringLiteral("outside.png")));
    row->setSizeHint(QSize(185, 155));
    pointAtRow(4);
    chooser->onSlotItemDeleteAction();
    // The path decides, not the row's place among the custom ones: the file stays and so does its
    // row, four built-in plus this one.
    QVERIFY(QFile::exists(QStringLiteral("outside.png")));
    QCOMPARE(chooser->list()->count(), 5);
    QVERIFY(!chooser->deleteLabel()->isVisible());
}

void SkinsTest::deleteLabelOnTheRowUnderTheCursor()
{
    writePicture(QStringLiteral("skin/a.png"), "PNG");
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    QListWidget *list = chooser->list();
    QLabel *label = chooser->deleteLabel();
    QCOMPARE(label->text(), QStringLiteral("delete"));

    pointAtRow(4);
    // The event says (1, 1), which is not the centre of row 4, so the label's place has to come
    // from the cursor that pointAtRow moved. The same event is sent again for each new cursor
    // position.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent to the viewport, because that is the widget of a list view that receives mouse events.
    QApplication::sendEvent(list->viewport(), &move);
    QVERIFY(label->isVisible());
    const QRect row = list->visualItemRect(list->item(4));
    // The row's rectangle is in viewport coordinates and the label's geometry in the chooser's, so
    // the corner is mapped before comparing. The label sits on the row's bottom edge, 6 pixels in
    // from the right.
    const QPoint bottomRight = list->viewport()->mapTo(chooser, row.bottomRight());
    QCOMPARE(label->geometry().bottom(), bottomRight.y());
    QCOMPARE(label->geometry().right(), bottomRight.x() - 6);

    // Over a built-in row the label stays where it was.
    const QRect placed = label->geometry();
    pointAtRow(2);
    QApplication::sendEvent(list->viewport(), &move);
    QCOMPARE(label->geometry(), placed);
    QVERIFY(label->isVisible());

    // Over no row it goes.
    QCursor::setPos(list->viewport()->mapToGlobal(QPoint(list->viewport()->width() - 5,
                                                         list->viewport()->height() - 5)));
    QApplication::sendEvent(list->viewport(), &move);
    QVERIFY(!label->isVisible());
}

void SkinsTest::grabOfTheChooser()
{
    SkinChooseWidget *chooser = makeChooser();
    chooser->show();
    QVERIFY(QTest::qWaitForWindowExposed(chooser));
    QCOMPARE(chooser->size(), QSize(650, 500));
    // The button ends at x = 644, the last column inside a 5 pixel border of the 650 wide window.
    QCOMPARE(chooser->closeButton()->geometry(), QRect(615, 3, 30, 30));
    QCOMPARE(chooser->list()->iconSize(), QSize(225, 135));
    const QImage image = kittest::grab(chooser);
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("skin-chooser.png")));
    // The areas lie inside that border: the separator starts at x = 5 and is 640 wide, which
    // leaves 5 pixels on the right as well.
    const QVector<kittest::Region> regions = {
        {"title band", QRect(10, 6, 200, 3), QColor(QStringLiteral("#ebf6fb"))},
        {"separator", QRect(5, 38, 640, 1), QColor(QStringLiteral("#dae5ea"))},
        {"white body", QRect(400, 462, 230, 30), Qt::white},
        {"white margin", QRect(5, 40, 4, 420), Qt::white},
    };
    KIT_COMPARE_REGIONS(image, regions, 0, QStringLiteral("skin-chooser"));
    // The shadow border is the slices of the shadow picture, drawn where the body is not.
    QImage slices(chooser->size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so the comparison picture holds nothing but the shadow.
    slices.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is converted and read.
        QPainter painter(&slices);
        drawShadowSlices(painter, QPixmap(QStringLiteral(":/background/shadow")),
                         chooser->size());
    }
    const QImage shadow = slices.convertToFormat(QImage::Format_ARGB32);
    // One point on each side and two opposite corners, all within the outer 5 pixels. An alpha
    // below 255 shows that the window really is see-through there, and the last check that the
    // shadow was drawn at all.
    for (const QPoint &point : {QPoint(2, 200), QPoint(647, 250), QPoint(300, 1),
                                QPoint(300, 497), QPoint(1, 1), QPoint(648, 498)}) {
        QCOMPARE(QColor::fromRgba(image.pixel(point)), QColor::fromRgba(shadow.pixel(point)));
        QVERIFY(qAlpha(image.pixel(point)) < 255);
    }
    QVERIFY(qAlpha(image.pixel(2, 200)) > 0);
}

SHELL_TEST_MAIN(SkinsTest)
#include "tst_skins.moc"
