// For a look by eye under Xvfb: the wall configuration page over the fake engine. Modes:
// "cards" the card list, "step1" the wizard binding two outputs, "step2" the joining step,
// "nodecode" and "toomany" the refusal boxes, "delete" the delete question. Not a test.

#include "WallWizardTest.h"

#include "Widgets/KitResources.h"

#include <QTimer>

using namespace wallwizardtest;

namespace {

// Writes the demo rows with raw SQL and then reloads the manager's caches, so that the page built
// afterwards finds the walls. Only "Main wall" gets decoding rows; "Split wall" has a screen but
// nothing bound.
void storeDemoWalls()
{
    {
        // The inner block ends the life of raw before reloadCaches() runs.
        storetest::RawFile raw(walltest::file());
        raw.exec(QStringLiteral("insert into tvwall values (1, 'Main wall', 2, 1, 2, 1, '', ?)"),
                 {kStored});
        walltest::addDecoding(raw, 1, 1, kStored, QStringLiteral("OUT-1"), 1);
        walltest::addDecoding(raw, 2, 1, kStored, QStringLiteral("OUT-2"), 2);
        // The four numbers are left, top, right and bottom: this screen spans x 0 to 4096 and the
        // next 4096 to 8192, both at full height, so they meet without overlap.
        raw.exec(QStringLiteral("insert into virtualScreen values (1, 'virtualscreen_1', '1', 1, "
                                "0, 0, 4096, 8192, '#000', '')"), {});
        raw.exec(QStringLiteral("insert into virtualScreen values (2, 'virtualscreen_2', '2', 1, "
                                "4096, 0, 8192, 8192, '#000', '')"), {});
        raw.exec(QStringLiteral("insert into tvwall values (2, 'Split wall', 4, 2, 2, 0, '', ?)"),
                 {kSplit});
        raw.exec(QStringLiteral("insert into virtualScreen values (3, 'virtualscreen_1', '1', 2, "
                                "0, 0, 8192, 4096, '#000', '')"), {});
    }
    TvWallManage::instance()->reloadCaches();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    QTemporaryDir scratch;
    // Set before the site and the store are touched, so files opened by relative name land in a
    // directory that is removed when main returns.
    QDir::setCurrent(scratch.path());
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("cards");
    startSite();
    QList<Output> outputs;
    // OUT-1 and OUT-2 are bound to "Main wall" by the stored rows, which leaves OUT-3 and OUT-4
    // for the wizard.
    for (int n = 1; n <= 4; ++n)
        outputs << Output{1, "OUT-" + QByteArray::number(n), "output " + QByteArray::number(n)};
    giveOutputs(kScene, outputs);
    storeDemoWalls();
    NMessageBox::setTestHook({});

    TvWallCfg page;
    page.resize(1400, 820);
    page.show();
    if (mode == "cards" || mode == "delete") {
        // The click waits for the running event loop, so the page is already on screen when the
        // question comes up. The list must hold at least one card, which storeDemoWalls()
        // provides.
        if (mode == "delete")
            QTimer::singleShot(300, [&page] {
                page.cardList()->wallCards().at(0)->deleteButton()->click();
            });
        return app.exec();
    }
    TvWallManage::instance()->setEditMode(1);
    emit page.cardList()->signaladdtv();
    TvWallWizard *wizard = page.wizard();
    QApplication::processEvents();
    if (mode == "nodecode") {
        QTimer::singleShot(300, [wizard] { stepsOf(wizard)->nextButton()->click(); });
        return app.exec();
    }
    TvWallRichScreen *editor = editorOf(wizard);
    if (mode == "toomany") {
        // 6 by 6 gives 36 cells, of which 33 are bound; the names past OUT-4 have no counterpart
        // among the outputs given above.
        editor->setSplit(6, 6);
        QApplication::processEvents();
        for (int cell = 1; cell <= 33; ++cell)
            bindScene(wizard, cell, QStringLiteral("OUT-%1").arg(cell));
    } else {
        editor->setSplit(1, 2);
        QApplication::processEvents();
        // The drag data is a temporary that lives until the end of this statement.
        editor->cell(1)->dropDecodeData(decodeDrag(DecodeKey::decodeText(kScene, "OUT-3", 1), "output 3").get());
        editor->cell(2)->dropDecodeData(decodeDrag(DecodeKey::decodeText(kScene, "OUT-4", 1), "output 4").get());
    }
    wizard->nameEdit()->setText(QStringLiteral("North"));
    if (mode == "step1")
        return app.exec();
    stepsOf(wizard)->nextButton()->click();
    QApplication::processEvents();
    if (mode == "step2") {
        QTimer::singleShot(300, [editor] {
            // The cell geometry is read when the timer fires, after the step change has been
            // processed. The drag runs from centre to centre to cover both cells before the join
            // is asked for.
            dragAcross(editor, editor->cell(1)->geometry().center(),
                       editor->cell(2)->geometry().center());
            editor->onSlotJointScreenFunc();
        });
    } else {
        // "toomany" ends here, and so does an unrecognised mode, which tries to finish with its
        // two bound cells.
        QTimer::singleShot(300, [wizard] { stepsOf(wizard)->finishButton()->click(); });
    }
    return app.exec();
}
