// A module page's own float and dock code and its own title bar, through a real main window:
// the main window reaches the page's overrides through the base, the generic band stays out of
// a page that draws its own bar, and a page without either behaves as the base always did.
#include "MainWindowTest.h"

#include "HomeWidget.h"
#include "Theme.h"
#include "TitleWidget.h"
#include "ResourceManege.h"

#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace mainwindowtest;

namespace {

constexpr int kAllRights = 0xFFFF;
constexpr int kOwnBarHeight = 30;
const QColor kOwnBarColour(0x30, 0x30, 0x30);
const QMargins kOwnMargins(7, kOwnBarHeight, 11, 13);

bool invoke(QObject *object, const char *member)
{
    return QMetaObject::invokeMethod(object, member, Qt::DirectConnection);
}

// The resource page as it is, or extended with float and dock code and a title bar of its
// own in place of the resource page's.
class HookPage : public ResourceManege
{
public:
    HookPage(bool own, QWidget *parent) : ResourceManege(parent), m_own(own)
    {
        if (!own)
            return;
        useOwnTitleBar();
        layout()->setContentsMargins(kOwnMargins);
        m_bar = new QWidget(this);
        m_bar->setAutoFillBackground(true);
        QPalette palette = m_bar->palette();
        palette.setColor(QPalette::Window, kOwnBarColour);
        m_bar->setPalette(palette);
        m_returnButton = new QPushButton(QStringLiteral("Back"), m_bar);
        m_closeButton = new QPushButton(QStringLiteral("X"), m_bar);
        connect(m_returnButton, &QPushButton::clicked, this, &ModulePage::returnToWidget);
        connect(m_closeButton, &QPushButton::clicked, this, &ModulePage::closeWindow);
        m_returnButton->hide();
    }

    void floatAsWindow() override
    {
        if (m_own)
            hooks << QStringLiteral("page float");
        ModulePage::floatAsWindow();
    }
    void dockToMainWindow() override
    {
        if (m_own)
            hooks << QStringLiteral("page dock");
        ModulePage::dockToMainWindow();
    }

    QStringList hooks;
    QList<bool> floatingChanges;
    QWidget *m_bar = nullptr;
    QPushButton *m_returnButton = nullptr;
    QPushButton *m_closeButton = nullptr;

protected:
    void floatingChanged(bool floating) override
    {
        floatingChanges << floating;
        if (!m_own)
            ResourceManege::floatingChanged(floating);
        // Only a floating page offers Return on its own bar.
        if (m_returnButton)
            m_returnButton->setVisible(floating);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        if (!m_own) {
            ResourceManege::resizeEvent(event);
            return;
        }
        ModulePage::resizeEvent(event);
        if (m_bar) {
            m_bar->setGeometry(0, 0, width(), kOwnBarHeight);
            m_closeButton->setGeometry(width() - 40, 2, 36, 26);
            m_returnButton->setGeometry(width() - 80, 2, 36, 26);
        }
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (m_own)
            ModulePage::paintEvent(event);
        else
            ResourceManege::paintEvent(event);
    }

private:
    bool m_own;
};

// The generic band's Return, Maximise and Close buttons.
QList<QToolButton *> bandButtons(QWidget *page)
{
    QList<QToolButton *> buttons;
    for (QToolButton *b : page->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        buttons << b;
    return buttons;
}

int visibleBandButtons(QWidget *page)
{
    int count = 0;
    for (QToolButton *b : bandButtons(page))
        count += b->isVisible() ? 1 : 0;
    return count;
}

int bandColouredPixels(QWidget *page)
{
    const QImage image = kittest::grab(page);
    const QRgb band = Theme::instance()->color().rgb();
    int count = 0;
    for (int y = 0; y < qMin(image.height(), 40); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (band & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

} // namespace

class ModulePageHooksTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void floatAndDock_data();
    void floatAndDock();
    void ownBarButtonsReachTheMainWindow();
    void contentIsReplaced();

private:
    HookPage *start(bool own);

    MainWindow *m_window = nullptr;
    HookPage *m_page = nullptr;
    MessageLog m_messages;
};

void ModulePageHooksTest::init()
{
    const QStringList stores = QDir().entryList({QStringLiteral("db_*")}, QDir::Files);
    clearWorkingFolder(stores);
    shelltest::writeBranding();
    m_messages = MessageLog();
    m_messages.install();
}

void ModulePageHooksTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_page = nullptr;
    MainWindow::setPageFactory({});
    NMessageBox::setTestHook({});
}

HookPage *ModulePageHooksTest::start(bool own)
{
    MainWindow::setPageFactory([this, own](MainWindow::Page page, QWidget *parent) -> ModulePage * {
        if (page != MainWindow::ResourcesPage)
            return nullptr;
        m_page = new HookPage(own, parent);
        return m_page;
    });
    prepareFacade(kAllRights);
    m_window = new MainWindow;
    m_window->showMainWidget();
    m_window->show();
    return m_page;
}

void ModulePageHooksTest::floatAndDock_data()
{
    QTest::addColumn<bool>("own");
    // The resource page's own bar: never the generic band's buttons.
    QTest::newRow("resource page's bar") << false;
    // Overrides reached through the base pointer; nothing of the band shows.
    QTest::newRow("own title bar") << true;
}

void ModulePageHooksTest::floatAndDock()
{
    QFETCH(bool, own);
    HookPage *page = start(own);
    QVERIFY(page);
    QCOMPARE(m_window->modulePage(MainWindow::ResourcesPage), page);
    const QMargins dockedMargins = own ? kOwnMargins : QMargins(5, 5, 5, 5);
    QCOMPARE(page->layout()->contentsMargins(), dockedMargins);

    QVERIFY(invoke(m_window, "showResourceManage"));
    QVERIFY(invoke(m_window->titleWidget(), "resManageDragout"));
    QVERIFY(page->isWindow());
    QVERIFY(page->isFloating());
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QCOMPARE(page->layout()->contentsMargins(), own ? kOwnMargins : QMargins(5, 45, 5, 5));
    QCOMPARE(visibleBandButtons(page), 0);
    if (own)
        QCOMPARE(bandColouredPixels(page), 0);
    else
        QVERIFY(bandColouredPixels(page) > page->width() * 30);

    QVERIFY(invoke(m_window->titleWidget(), "turnResManage"));
    QVERIFY(!page->isWindow());
    QVERIFY(!page->isFloating());
    QCOMPARE(m_window->pageStack()->currentWidget(), static_cast<QWidget *>(page));
    QCOMPARE(page->layout()->contentsMargins(), dockedMargins);
    QCOMPARE(visibleBandButtons(page), 0);

    const QStringList expectedHooks = own ? QStringList{QStringLiteral("page float"),
                                                        QStringLiteral("page dock")}
                                          : QStringList();
    QCOMPARE(page->hooks, expectedHooks);
    QCOMPARE(page->floatingChanges, (QList<bool>{true, false}));
    // The base still notes each call, in order.
    QCOMPARE(page->calls(),
             (QStringList{QStringLiteral("floatAsWindow"), QStringLiteral("dockToMainWindow")}));
    // setFloating tells the page too.
    page->setFloating(true);
    QCOMPARE(page->floatingChanges.last(), true);
    QCOMPARE(visibleBandButtons(page), 0);
    page->setFloating(false);
    QCOMPARE(page->floatingChanges.last(), false);
}

void ModulePageHooksTest::ownBarButtonsReachTheMainWindow()
{
    HookPage *page = start(true);
    TitleWidget *title = m_window->titleWidget();
    QVERIFY(invoke(m_window, "showResourceManage"));
    QVERIFY(invoke(title, "resManageDragout"));
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(page->m_returnButton->isVisible());

    // Return docks the page and makes it current.
    QTest::mouseClick(page->m_returnButton, Qt::LeftButton);
    QVERIFY(!page->isWindow());
    QVERIFY(!m_window->isPageFloating(MainWindow::ResourcesPage));
    QCOMPARE(m_window->pageStack()->currentWidget(), static_cast<QWidget *>(page));
    QVERIFY(!page->m_returnButton->isVisibleTo(page));

    // Close from the floating window: docked back, hidden, Home current.
    QVERIFY(invoke(title, "resManageDragout"));
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QTest::mouseClick(page->m_closeButton, Qt::LeftButton);
    QVERIFY(!page->isWindow());
    QVERIFY(page->isHidden());
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->homeWidget()));
    QCOMPARE(page->hooks, (QStringList{QStringLiteral("page float"), QStringLiteral("page dock"),
                                       QStringLiteral("page float"), QStringLiteral("page dock")}));
}

// A page that builds its content late replaces what it set before.
class LazyPage : public ModulePage
{
public:
    LazyPage() : ModulePage(QStringLiteral("Lazy"), nullptr) {}
    using ModulePage::content;
    using ModulePage::setContent;
};

void ModulePageHooksTest::contentIsReplaced()
{
    LazyPage page;
    auto *first = new QWidget;
    QPointer<QWidget> firstGuard(first);
    auto *kept = new QWidget(first);
    page.setContent(first);
    QCOMPARE(page.content(), first);
    QCOMPARE(first->parentWidget(), static_cast<QWidget *>(&page));

    // A widget taken out first survives; the rest of the old content goes.
    kept->setParent(nullptr);
    auto *second = new QWidget;
    page.setContent(second);
    QVERIFY(firstGuard.isNull());
    QCOMPARE(page.content(), second);
    QCOMPARE(page.layout()->count(), 2); // the hidden title and the content
    QCOMPARE(page.layout()->indexOf(second), 1);
    delete kept;
}

SHELL_TEST_MAIN(ModulePageHooksTest)
#include "tst_modulepagehooks.moc"
