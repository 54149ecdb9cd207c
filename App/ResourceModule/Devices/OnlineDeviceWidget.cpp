/*
 * Frames the LAN search table with a caption, the account edits and two buttons, and passes clicks
 * on to the table. The buttons are locked from the start of a search until the table signals its
 * end, so neither a second search nor an add can be clicked in between. The device class must be
 * set before the first search, because the table filters replies by it.
 */
#include "OnlineDeviceWidget.h"

#include "OnlineDeviceTable.h"

#include "ConfigKeys.h"
#include "Widgets/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

OnlineDeviceWidget::OnlineDeviceWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      m_caption(new Label(tr("Online device"))),
      m_accountLabel(new QLabel(tr("Default Account"))),
      m_user(new QLineEdit(QStringLiteral("admin"))),
      m_password(new QLineEdit(defaultPassword())),
      m_addSelected(new QPushButton(tr("Add Selected"))),
      m_refresh(new QPushButton(tr("Refresh"))),
      m_table(new OnlineDeviceTable(this))
{
    resize(750, 210);
    setAutoFillBackground(true);
    QPalette background = palette();
    // Shows only because auto fill is on: the widget then paints its Window colour itself.
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    // The buttons' captions fit their 80 pixels.
    QFont small = font();
    small.setPixelSize(12);
    m_addSelected->setFont(small);
    m_refresh->setFont(small);
    m_accountLabel->setFont(small);
    m_caption->setFixedSize(120, 22);
    m_user->setFixedSize(80, 22);
    m_password->setFixedSize(80, 22);
    m_password->setEchoMode(QLineEdit::Password);
    m_addSelected->setFixedSize(80, 22);
    m_refresh->setFixedSize(80, 22);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_caption);
    top->addStretch();
    top->addWidget(m_accountLabel);
    top->addWidget(m_user);
    top->addWidget(m_password);
    top->addWidget(m_addSelected);
    top->addWidget(m_refresh);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    // The widgets in this row were made without a parent; joining the panel's layout gives them
    // one, which also deletes them.
    column->addLayout(top);
    column->addWidget(m_table);

    connect(m_refresh, &QPushButton::clicked, this, &OnlineDeviceWidget::slotBnClickedRefresh);
    connect(m_addSelected, &QPushButton::clicked, this,
            &OnlineDeviceWidget::slotBnClickedAddSel);
    connect(m_table, &OnlineDeviceTable::signalRefreshSuccessful, this,
            &OnlineDeviceWidget::refreshSuccessfulSlot);
}

OnlineDeviceWidget::~OnlineDeviceWidget() = default;

QString OnlineDeviceWidget::defaultPassword()
{
    // Read when a panel is built, so a changed setting reaches only panels made later. A missing
    // key gives the built-in default.
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    return settings.value(ConfigKeys::deviceDefaultPassword,
                          ConfigKeys::deviceDefaultPasswordDefault).toString();
}

void OnlineDeviceWidget::setDeviceClass(int deviceClass)
{
    m_deviceClass = deviceClass;
    m_table->setDeviceClass(deviceClass);
}

void OnlineDeviceWidget::refreshSuccessfulSlot()
{
    // Also reached after a timeout, since the table sends the same signal then; otherwise the
    // buttons would stay locked.
    m_addSelected->setEnabled(true);
    m_refresh->setEnabled(true);
}

void OnlineDeviceWidget::slotBnClickedRefresh()
{
    m_addSelected->setEnabled(false);
    m_refresh->setEnabled(false);
    m_table->refresh();
}

void OnlineDeviceWidget::slotBnClickedAddSel()
{
    // The account is taken as it stands at the click; edits made after the search count.
    m_table->addSelected(m_user->text(), m_password->text());
}
