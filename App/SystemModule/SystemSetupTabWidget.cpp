/*
 * Hosts the two setup pages in a tab bar inside a frame that the window paints itself. A tab
 * change goes through changeTitleSlot, which keeps title, caption, icon and the import and export
 * buttons in line with the page shown. Both buttons end in openDialog, which reuses a single
 * ExportConfigWidget in the mode asked for. layoutTitleBar and paintEvent share kFrame and the
 * title bar height, so margins and painted frame have to change together.
 */
#include "SystemSetupTabWidget.h"

#include "MainWindowPointer.h"

#include "Setup/BasicDeviceWidget.h"
#include "Setup/ExportConfigWidget.h"
#include "Setup/FileConfigWidget.h"
#include "Widgets/TabWidget.h"
#include "Widgets/TitleBand.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kFrame = 5;
const QString kSetupIcon = QStringLiteral(":/toolWidget/yuan-setup");
const QString kDocIcon = QStringLiteral(":/toolWidget/yuan-doc");

} // namespace

SystemSetupTabWidget::SystemSetupTabWidget(QWidget *parent)
    : TitledModulePage(tr("Basic Config"), kSetupIcon, 110, parent)
    , m_tabs(nullptr)
{
    setMinimumSize(352, 288);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("setupContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the colour is not inherited by the pages and controls
    // inside it.
    content->setStyleSheet(QStringLiteral("QWidget#setupContent{ background-color:#f2f6fc; }"));
    m_basic = new BasicDeviceWidget(content);
    m_file = new FileConfigWidget(content);
    m_tabs = new TabWidget(content);
    m_dialog = new ExportConfigWidget(this);
    // A child widget appears together with its parent unless it is hidden explicitly, and the
    // dialog must wait for openDialog.
    m_dialog->hide();
    m_tabs->addTab(m_basic, tr("Basic Config"));
    m_tabs->addTab(m_file, tr("File Config"));
    m_tabs->setConfigButtonsVisible(true);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_tabs);
    setContent(content);
    setWindowTitleText(tr("Basic Config"));

    // Connected after the tabs are added, so a currentChanged emitted while they are being added
    // is not handled; the constructor sets the buttons and title itself.
    connect(m_tabs, &TabWidget::currentChanged, this, &SystemSetupTabWidget::changeTitleSlot);
    connect(m_tabs, &TabWidget::signalImportConfig, this,
            &SystemSetupTabWidget::onSlotOpenImportDialog);
    connect(m_tabs, &TabWidget::signalExportConfig, this,
            &SystemSetupTabWidget::onSlotOpenExportDialog);
    // The page is built while the main window is, before the process entry names it.
    QWidget *window = mainWindow() ? mainWindow() : parent;
    // The window is known here only as a QWidget, so the signal is looked up by name and connected
    // by string. The check avoids a failed connect when the window has no such signal.
    if (window && window->metaObject()->indexOfSignal("signalTranslateLanguage()") >= 0)
        connect(window, SIGNAL(signalTranslateLanguage()), m_basic, SLOT(translateLanguage()));
    layoutTitleBar();
}

void SystemSetupTabWidget::showBasicConfigTab()
{
    m_tabs->setCurrentIndex(0);
    // Called directly as well, so that title, icon and buttons are right even when tab 0 was
    // already current and no change is signalled.
    changeTitleSlot(0);
    note(QStringLiteral("showBasicConfigTab"));
}

void SystemSetupTabWidget::setWindowTitleText(const QString &text)
{
    setTitle(text);
    setCaption(text);
}

void SystemSetupTabWidget::setTitleIcon(const QString &picture)
{
    iconLabel()->setPixmap(QPixmap(picture).scaled(30, 30, Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation));
}

void SystemSetupTabWidget::changeTitleSlot(int index)
{
    // Import and export belong to the first tab alone. An index other than 0 or 1 leaves
    // everything as it is.
    if (index == 0) {
        m_tabs->setConfigButtonsVisible(true);
        setWindowTitleText(tr("Basic Config"));
        setTitleIcon(kSetupIcon);
    } else if (index == 1) {
        m_tabs->setConfigButtonsVisible(false);
        setWindowTitleText(tr("File Config"));
        setTitleIcon(kDocIcon);
    }
}

void SystemSetupTabWidget::openDialog(int mode)
{
    // Turns the child into a window of its own. Changing the flags hides a widget, so show() has
    // to come afterwards, and the modality must be set before it to take effect.
    m_dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_dialog->setAttribute(Qt::WA_NativeWindow);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMode(mode);
    m_dialog->resize(500, 400);
    m_dialog->show();
}

void SystemSetupTabWidget::onSlotOpenImportDialog()
{
    openDialog(ExportConfigWidget::ImportMode);
}

void SystemSetupTabWidget::onSlotOpenExportDialog()
{
    openDialog(ExportConfigWidget::ExportMode);
}

// The frame of 5 px on every side, 45 px on top while floating.
void SystemSetupTabWidget::layoutTitleBar()
{
    // layout() is used unchecked, so the page must have its layout by the time this runs.
    layout()->setContentsMargins(kFrame, isFloating() ? kTitleBarHeight + kFrame : kFrame,
                                 kFrame, kFrame);
}

void SystemSetupTabWidget::floatingChanged(bool floating)
{
    // The base class handles the change first; the margins are then worked out from isFloating().
    TitledModulePage::floatingChanged(floating);
    layoutTitleBar();
}

void SystemSetupTabWidget::resizeEvent(QResizeEvent *event)
{
    TitledModulePage::resizeEvent(event);
    layoutTitleBar();
}

void SystemSetupTabWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor frame(QStringLiteral("#dde0e0"));
    // Painted from back to front: the frame colour everywhere, white inside the 5 px border, then
    // the title band over both while floating.
    painter.fillRect(rect(), frame);
    painter.fillRect(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame), Qt::white);
    if (!isFloating())
        return;
    TitleBand::paint(painter, rect(), kTitleBarHeight);
    // The strip fills the 5 px that layoutTitleBar leaves between the title band and the content.
    if (TitleBand::isDefaultSkin())
        painter.fillRect(QRect(0, kTitleBarHeight, width(), kFrame), frame);
}
