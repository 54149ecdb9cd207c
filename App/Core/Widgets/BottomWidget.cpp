/*
 * Shows running alarm counts and turns clicks on the bar into signals or into changes of the
 * shared sound and pop-up switches. Counts come in two ways: dispatch() looks up the level of one
 * notice and adds one, while the level statistic signal applies a signed change to one counter.
 * The switches live in MessageCenter: a bar stores the new value there, then emits, and the
 * centre's signal makes the connected bars, the sender included, read it back. The bar registers
 * as a dispatcher while it is built and deregisters when destroyed.
 */
#include "BottomWidget.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "MainWindowPointer.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kButtonWidth = 104;
constexpr int kUserButtonWidth = 150;
constexpr int kSoundButtonWidth = 50;
constexpr int kButtonHeight = 26;
// Notices with this state are skipped by dispatch() and change no counter.
constexpr int kUncounted = 3;

QString styleFont()
{
    return QString::fromUtf8("微软雅黑");
}

QString buttonStyle()
{
    return QStringLiteral("QPushButton{font-family:\"%1\";color:#50585d;background:#e1e4e6;"
                          "border-radius:10px;}")
        .arg(styleFont());
}

QString soundStyle(bool on)
{
    return on ? QStringLiteral("QPushButton{ background-color:#e1e4e6;border-radius:10px;"
                               "image:url(:/sysButton/sound); }")
              : QStringLiteral("QPushButton{ background-color:#e1e4e6;border-radius:10px;"
                               "image:url(:/sysButton/close-sound); }");
}

QPushButton *makeButton(QWidget *parent, int width)
{
    QPushButton *button = new QPushButton(parent);
    button->setFixedSize(width, kButtonHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(buttonStyle());
    return button;
}

} // namespace

BottomWidget::BottomWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    kind = 1;
    m_background.load(QStringLiteral(":/background/btm_bg_content"));
    m_totalButton = makeButton(this, kButtonWidth);
    m_alarmButton = makeButton(this, kButtonWidth);
    m_importantButton = makeButton(this, kButtonWidth);
    m_normalButton = makeButton(this, kButtonWidth);
    m_noticeButton = makeButton(this, kButtonWidth);
    m_userButton = makeButton(this, kUserButtonWidth);
    m_soundButton = makeButton(this, kSoundButtonWidth);
    m_pauseButton = makeButton(this, kButtonWidth);
    m_popupBox = new QWidget(this);
    m_popupBox->setFixedSize(kButtonWidth, kButtonHeight);
    m_popupBox->setContentsMargins(0, 0, 0, 0);
    m_popupBox->setStyleSheet(QStringLiteral("QWidget{font-family:\"%1\";color:#50585d;"
                                             "background:#e1e4e6;border-radius:10px;}")
                                  .arg(styleFont()));
    m_popupCheck = new QCheckBox(m_popupBox);
    m_popupCheck->setCursor(Qt::PointingHandCursor);
    m_popupCheck->setStyleSheet(
        QStringLiteral("QCheckBox{background:transparent;}"
                       "QCheckBox::indicator:unchecked{image:url(:/common/checkbox);}"
                       "QCheckBox::indicator:indeterminate{image:url(:/common/checkbox_indeterm);}"
                       "QCheckBox::indicator:checked{image:url(:/common/checkbox_checked);}"));
    QHBoxLayout *boxLayout = new QHBoxLayout(m_popupBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(m_popupCheck, 0, Qt::AlignCenter);
    // Set before connectSignals() runs, so taking over the stored state does not fire
    // onSlotPopcheckState() and send a needless round through MessageCenter.
    m_popupCheck->setChecked(MessageCenter::instance()->popupAll());
    m_pauseButton->hide();

    QHBoxLayout *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addSpacing(10);
    for (QPushButton *button : {m_totalButton, m_alarmButton, m_importantButton,
                                m_normalButton, m_noticeButton, m_userButton})
        layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch();
    layout->addWidget(m_soundButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_popupBox, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_pauseButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    setContentsMargins(0, 0, 0, 0);
    // The bar takes its height from the picture, so the load above has to come first.
    setFixedHeight(m_background.height());

    // initTexts() fills the label strings that translateLanguage() reads, so it must run first.
    // The signals are connected last, when the buttons and captions they act on exist.
    initTexts();
    translateLanguage();
    connectSignals();
    m_userButton->hide();
    m_pauseButton->setEnabled(false);
    onSlotSynchSoundStatus();
}

BottomWidget::~BottomWidget()
{
    // A bar that goes before MessageCenter leaves it, so no batch reaches it afterwards.
    if (MessageCenter *center = MessageCenter::existing())
        center->removeDispatcher(this);
}

void BottomWidget::initTexts()
{
    m_totalLabel = tr("Total:");
    m_alarmLabel = tr("Alarm:");
    m_importantLabel = tr("Important:");
    m_normalLabel = tr("Normal:");
    m_noticeLabel = tr("Notice:");
    m_userLabel = tr("Current User:");
    showCount(m_totalButton, m_totalLabel, m_totalCount);
    showCount(m_alarmButton, m_alarmLabel, m_alarmCount);
    showCount(m_importantButton, m_importantLabel, m_importantCount);
    showCount(m_normalButton, m_normalLabel, m_normalCount);
    showCount(m_noticeButton, m_noticeLabel, m_noticeCount);
    m_userButton->setText(m_userLabel + CCommon::instance()->GetCurrentUserName());
}

void BottomWidget::showCount(QPushButton *button, const QString &label, int count)
{
    button->setText(label + QString::number(count));
}

void BottomWidget::connectSignals()
{
    // The window is known here only as a QWidget, which has no such signal, so the connection is
    // made by name at run time. Without a main window it is left out.
    if (QWidget *window = mainWindow())
        connect(window, SIGNAL(signalTranslateLanguage()), this, SLOT(translateLanguage()));
    connect(CCommon::instance(), &CCommon::signalUpdateLevelStatistic, this,
            &BottomWidget::onSlotLevelStatisticUpdate);
    MessageCenter *center = MessageCenter::instance();
    // The bar's signal is wired to the centre's signal, not to a slot. One click is thus passed on
    // to each connected bar, and this bar also updates its icon by that route.
    connect(this, &BottomWidget::onClickedShutSound, center, &MessageCenter::synchSoundStatus);
    connect(center, &MessageCenter::synchSoundStatus, this,
            &BottomWidget::onSlotSynchSoundStatus);
    connect(this, &BottomWidget::onClickedShutPopup, center, &MessageCenter::synchPopupStatus);
    connect(center, &MessageCenter::synchPopupStatus, this, &BottomWidget::onSlotOpenLinkStatus);
    center->addDispatcher(this);
    // These buttons share one slot, which tells them apart by sender(). The user button is left
    // out because it only displays text.
    for (QPushButton *button : {m_totalButton, m_alarmButton, m_importantButton, m_normalButton,
                                m_noticeButton, m_soundButton, m_pauseButton})
        connect(button, &QPushButton::clicked, this, &BottomWidget::onSlotClickedButton);
    connect(m_popupCheck, &QCheckBox::stateChanged, this, &BottomWidget::onSlotPopcheckState);
}

// Rebuilds the captions from the stored labels and the present counts, so a language change loses
// no count.
void BottomWidget::translateLanguage()
{
    const auto spaced = [](QPushButton *button, const QString &label, int count) {
        button->setText(label + QLatin1Char(' ') + QString::number(count));
    };
    spaced(m_totalButton, m_totalLabel, m_totalCount);
    spaced(m_alarmButton, m_alarmLabel, m_alarmCount);
    spaced(m_importantButton, m_importantLabel, m_importantCount);
    spaced(m_normalButton, m_normalLabel, m_normalCount);
    spaced(m_noticeButton, m_noticeLabel, m_noticeCount);
    m_userButton->setText(m_userLabel + QLatin1Char(' ')
                          + CCommon::instance()->GetCurrentUserName());
    m_popupCheck->setText(tr("Pop Link"));
    m_soundButton->setToolTip(tr("Alarm sound"));
    m_pauseButton->setText(tr("Pause refresh"));
}

void BottomWidget::dispatch(DEVICENOTICE *notice)
{
    if (!notice || notice->state == kUncounted)
        return;
    bool numeric = false;
    // toInt() clears the flag for an empty or non-numeric id and returns 0. The check keeps such a
    // notice from being looked up, and counted, as device 0.
    const int deviceId = notice->deviceId.toInt(&numeric);
    if (numeric)
        countAlarm(deviceId, notice->channel, notice->code);
}

// Adds one alarm to the counter of its level and one to the total, which keeps the total equal to
// the sum of the four. A level other than 0, 1 or 2 counts as a notice, so no alarm that gets here
// is dropped.
void BottomWidget::countAlarm(int deviceId, int channel, int alarmType)
{
    switch (EventPlanManage::instance()->alarmLevel(alarmType, deviceId, channel)) {
    case 0:
        showCount(m_alarmButton, m_alarmLabel, ++m_alarmCount);
        break;
    case 1:
        showCount(m_importantButton, m_importantLabel, ++m_importantCount);
        break;
    case 2:
        showCount(m_normalButton, m_normalLabel, ++m_normalCount);
        break;
    default:
        showCount(m_noticeButton, m_noticeLabel, ++m_noticeCount);
        break;
    }
    showCount(m_totalButton, m_totalLabel, ++m_totalCount);
}

// Levels are numbered here in the opposite direction to countAlarm(): 4 is alarm and 1 is notice,
// whereas there 0 is alarm and 2 is normal. Do not pass a level from one to the other without
// converting it.
void BottomWidget::onSlotLevelStatisticUpdate(int level, int changed)
{
    // changed may be negative. The result stops at zero: a count of 2 with a change of -5 becomes
    // 0, not -3.
    const auto apply = [changed](int &count) { count = qMax(0, count + changed); };
    switch (level) {
    case 1:
        apply(m_noticeCount);
        showCount(m_noticeButton, m_noticeLabel, m_noticeCount);
        break;
    case 2:
        apply(m_normalCount);
        showCount(m_normalButton, m_normalLabel, m_normalCount);
        break;
    case 3:
        apply(m_importantCount);
        showCount(m_importantButton, m_importantLabel, m_importantCount);
        break;
    case 4:
        apply(m_alarmCount);
        showCount(m_alarmButton, m_alarmLabel, m_alarmCount);
        break;
    default:
        break;
    }
    // The total is summed again because the clamp may have used only part of the change. With 2
    // notices and 10 others, a change of -5 to the notices leaves 0 + 10 = 10, while 12 - 5 would
    // give 7.
    m_totalCount = m_noticeCount + m_normalCount + m_importantCount + m_alarmCount;
    showCount(m_totalButton, m_totalLabel, m_totalCount);
}

void BottomWidget::onSlotClickedButton()
{
    // sender() is set only while a signal is being delivered. In a plain call it is null, matches
    // no button and nothing happens.
    QObject *button = sender();
    if (button == m_soundButton) {
        MessageCenter *center = MessageCenter::instance();
        // The switch is stored before the signal goes out, because the slots it reaches read
        // sound() from the centre rather than receive the value.
        center->setSound(!center->sound());
        emit onClickedShutSound();
    } else if (button == m_pauseButton) {
        emit onClickedPauseRefresh();
    } else if (button == m_totalButton) {
        emit onClickedTotal();
    } else if (button == m_alarmButton) {
        emit onClickedAlarm();
    } else if (button == m_importantButton) {
        emit onClickedImportant();
    } else if (button == m_normalButton) {
        emit onClickedNormal();
    } else if (button == m_noticeButton) {
        emit onClickedNotice();
    }
}

void BottomWidget::onSlotPopcheckState(int state)
{
    // Only a full check turns the pop-ups on; a partly checked box would store off. The value must
    // be stored before the emission, since the receiving bars read it back.
    MessageCenter::instance()->setPopupAll(state == Qt::Checked);
    emit onClickedShutPopup();
}

void BottomWidget::onSlotSynchSoundStatus()
{
    m_soundButton->setStyleSheet(soundStyle(MessageCenter::instance()->sound()));
}

// Brings the box into line with the stored switch. If bar A is ticked, bar B differs and calls
// setChecked(), which runs B's own onSlotPopcheckState(). That stores the same value and emits
// once more, and this time both boxes match, so neither changes.
void BottomWidget::onSlotOpenLinkStatus()
{
    const bool on = MessageCenter::instance()->popupAll();
    // A box that already shows the state emits nothing, so the exchange ends here.
    if (m_popupCheck->isChecked() != on)
        m_popupCheck->setChecked(on);
}

// Changes only the look; whether the button takes clicks is set separately through setEnabled().
// The added rule has the same selector and comes later, so it overrides the text colour and leaves
// the font, background and radius as they were.
void BottomWidget::setPauseButtonGreyed(bool greyed)
{
    m_pauseButton->setStyleSheet(greyed ? buttonStyle() + QStringLiteral(
                                              "QPushButton{color:#cccccc;}")
                                        : buttonStyle());
}

// The two cases are not mirror images. Hiding the switch leaves the pause button as it is, so a
// caller that wants it in that place must show it through pauseButton(). Showing the switch also
// hides the pause button.
void BottomWidget::hidePopupSwitch(bool hide)
{
    if (hide) {
        m_popupBox->hide();
        return;
    }
    m_popupBox->show();
    m_pauseButton->hide();
}

void BottomWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!Theme::instance()->isDefaultSkin())
        return;
    QPainter painter(this);
    // The target is the whole widget, so the picture is stretched to the bar's width; its height
    // already matches.
    painter.drawPixmap(rect(), m_background);
}
