/*
 * Shows the version text over a background picture that fills the page. The label sits in a layout
 * on the picture, and the picture is the page's content. The text is built in translateLanguage,
 * which the constructor calls once and the window's language signal calls again. Resizing renders
 * the picture anew.
 */
#include "VersionWidget.h"

#include "MainWindowPointer.h"
#include "Theme.h"
#include "Widgets/FloatingTitleItems.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kBackground = QStringLiteral(":/common/ver_bg");

} // namespace

// m_background is declared before m_version, so it already exists when it becomes the label's
// parent.
VersionWidget::VersionWidget(QWidget *parent)
    : TitledModulePage(tr("Version Info"), QStringLiteral(":/toolWidget/yuan-setup"), 110, parent)
    , m_background(new QLabel)
    , m_version(new QLabel(m_background))
{
    setMinimumSize(352, 288);
    m_background->setObjectName(QStringLiteral("versionBackground"));
    m_background->setScaledContents(true);
    m_background->setPixmap(QPixmap(kBackground));
    m_background->setStyleSheet(QStringLiteral(
        "QLabel#versionBackground{background-color:#ffffff;"
        "background-image:url(./ver_bg.png);}"));
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setStyleSheet(QStringLiteral(
        "QLabel{background:transparent;color:#707070;font-size:14px;}"));
    auto *column = new QVBoxLayout(m_background);
    column->setContentsMargins(0, 0, 0, 0);
    // Stretches of 1 above and 2 below place the text about a third of the way down.
    column->addStretch(1);
    column->addWidget(m_version);
    column->addStretch(2);
    setContent(m_background);
    QWidget *window = mainWindow() ? mainWindow() : parent;
    // The window is known only as a QWidget, so its signal is looked up by name first; connecting
    // to a missing one would fail with a runtime warning.
    if (window && window->metaObject()->indexOfSignal("signalTranslateLanguage()") >= 0)
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()));
    translateLanguage();
}

void VersionWidget::translateLanguage()
{
    m_version->setText(tr("Version:") + QLatin1Char(' ') + Theme::instance()->version());
}

void VersionWidget::floatAsWindow()
{
    titleItems()->resetMax();
    TitledModulePage::floatAsWindow();
}

void VersionWidget::dockToMainWindow()
{
    titleItems()->resetMax();
    TitledModulePage::dockToMainWindow();
}

void VersionWidget::resizeEvent(QResizeEvent *event)
{
    TitledModulePage::resizeEvent(event);
    // Scaled from the resource each time, since scaling an already scaled picture would lose
    // sharpness with every resize.
    m_background->setPixmap(QPixmap(kBackground).scaled(size(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation));
}
