// Shows the profile page for a look by eye (screenshots under Xvfb): profile_gallery [SCENE]
// over a visitor store of its own (three organisations on two levels, a dozen guests, two
// blacklisted persons) and a scripted engine that gives a face feature. SCENE: none (the
// "Guest" tab with "Reception" pressed), black (the "Black" tab after its 3 s), menu (the
// table's right-button menu), pic (a picture window), name (the name pop-up), form (the
// enrolment form), formface (the form after a taken face), blackform (the form in blacklist
// mode with a face), orgmenu (the form's organisation menu open), float (the floating page).

#include "ProfileTestSupport.h"

#include "BlackGuestWindow.h"
#include "GuestEditWindow.h"
#include "GuestInfoWindow.h"
#include "GuestTable.h"
#include "OrgTree.h"
#include "Picwindow.h"
#include "Popwindow.h"
#include "ProFileWidget.h"

#include "Widgets/KitResources.h"
#include "Widgets/NTabTitle.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// A plain drawn face: a head on a coloured ground, so that pictures differ by person.
QString drawFace(const QString &name, const QColor &ground)
{
    QImage image(320, 400, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 60, 55));
    painter.drawEllipse(QRect(90, 50, 140, 120));
    painter.setBrush(QColor(236, 200, 170));
    painter.drawEllipse(QRect(100, 80, 120, 160));
    painter.setBrush(QColor(60, 90, 140));
    painter.drawEllipse(QRect(40, 260, 240, 220));
    painter.setBrush(QColor(50, 40, 40));
    painter.drawEllipse(QRect(130, 140, 14, 10));
    painter.drawEllipse(QRect(176, 140, 14, 10));
    painter.end();
    const QString path = QDir::current().filePath(name + QStringLiteral(".jpg"));
    image.save(path, "JPG", 92);
    return path;
}

void seed()
{
    profiletest::freshStore();
    profiletest::addOrg(1, 0, QStringLiteral("Demo company"));
    profiletest::addOrg(2, 1, QStringLiteral("Reception"));
    profiletest::addOrg(3, 1, QStringLiteral("Engineering"));
    profiletest::addOrg(4, 0, QStringLiteral("Visitors"));
    const char *guests[] = {"Alice Martin", "Bruno Keller", "Chen Wei", "Farah Haddad",
                            "Gustav Lind", "Hana Sato", "Ivan Petrov", "Julia Costa",
                            "Karim Benali", "Lea Fischer", "Marco Rossi", "Nora Berg"};
    int id = 1;
    for (const char *name : guests) {
        const QString face = drawFace(QStringLiteral("face%1").arg(id),
                                      QColor::fromHsv((id * 37) % 360, 60, 230));
        profiletest::addPerson(id, id <= 9 ? 2 : 3, QString::fromLatin1(name), id % 2, face);
        ++id;
    }
    profiletest::addPerson(id++, -1, QStringLiteral("Dana Roth"), 1,
                           drawFace(QStringLiteral("black1"), QColor(240, 200, 200)));
    profiletest::addPerson(id++, -1, QStringLiteral("Emil Novak"), 0,
                           drawFace(QStringLiteral("black2"), QColor(240, 210, 190)));
}

QTreeWidgetItem *itemNamed(OrgTree *tree, const QString &name)
{
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void takeFace(GuestEditWindow *form)
{
    form->takePicture();
    const QString face = drawFace(QStringLiteral("capture"), QColor(210, 225, 240));
    MessageCenter::instance()->dispatch(visitortest::faceAlarm(151, face).get());
}

GuestEditWindow *fillForm(GuestEditWindow *form)
{
    form->nameEdit()->setText(QStringLiteral("Olga Ivanova"));
    form->numberEdit()->setText(QStringLiteral("X-4711-2026"));
    form->unitEdit()->setText(QStringLiteral("Demo company, Reception"));
    if (!form->isBlack())
        form->onOrgPressed(QStringLiteral("Reception"), QStringLiteral("000100020"));
    return form;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    const QString scene = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Messages are listed on the terminal, not opened over the scene.
    NMessageBox::setTestHook([](const QString &text, int, const QString &, int) {
        std::fprintf(stderr, "profile_gallery: message \"%s\"\n", qPrintable(text));
        return int(NMessageBox::Yes);
    });
    seed();
    profiletest::installFaceEngine();

    ProFileWidget page;
    page.resize(1220, 768);
    page.move(20, 20);
    if (scene == QLatin1String("float")) {
        page.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        page.setFloating(true);
        page.resize(1220, 768);
    }
    page.show();
    OrgTree *tree = page.guestPage()->orgTree();
    tree->expandAll();
    // Pressed once the page is laid out: the table's height sets its rows per page.
    QTimer::singleShot(200, [tree] {
        if (QTreeWidgetItem *reception = itemNamed(tree, QStringLiteral("Reception"))) {
            tree->setCurrentItem(reception);
            emit tree->itemPressed(reception, 0);
        }
    });
    GuestTable *table = page.guestPage()->guestTable();

    if (scene == QLatin1String("black")) {
        page.tabTitle()->tabButton(1)->click();
    } else if (scene == QLatin1String("menu")) {
        QTimer::singleShot(500, [table] {
            const QPoint at = table->visualItemRect(table->item(2, 1)).center();
            table->selectRow(2);
            table->contextMenuAt(at)->popup(table->viewport()->mapToGlobal(at));
        });
    } else if (scene == QLatin1String("pic")) {
        QTimer::singleShot(500, [table] {
            const QPoint at = table->visualItemRect(table->item(1, 1)).center();
            Picwindow *window = table->lookPictureAt(at);
            window->move(600, 300);
        });
    } else if (scene == QLatin1String("name")) {
        QTimer::singleShot(500, [tree] {
            Popwindow *pop = tree->askGroupName();
            pop->nameEdit()->setText(QStringLiteral("Logistics"));
            pop->move(150, 300);
        });
    } else if (scene.contains(QLatin1String("form")) || scene == QLatin1String("orgmenu")) {
        QTimer::singleShot(500, [scene, &page] {
            GuestEditWindow *form = scene == QLatin1String("blackform")
                                        ? page.blackPage()->openBlackForm()
                                        : page.guestPage()->openForm();
            form->move(360, 120);
            if (scene != QLatin1String("form"))
                fillForm(form);
            if (scene == QLatin1String("formface") || scene == QLatin1String("blackform"))
                takeFace(form);
            if (scene == QLatin1String("orgmenu"))
                form->orgButton()->showMenu();
        });
    }
    return app.exec();
}
