/*
 * Builds the page that manages the devices of one class and passes its controls' actions on.
 * Adding and modifying share one dialog, which is prepared for the mode and then shown; searching,
 * selecting and deleting are left to the table. setDeviceClass() has to be called before the page
 * is of use, because the table has no columns or rows until it knows its class.
 */
#include "HasManageDeviceWidget.h"

#include "AddDevicePage.h"
#include "ManageDeviceTable.h"

#include "Widgets/Label.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SearchButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

HasManageDeviceWidget::HasManageDeviceWidget(QWidget *parent)
    : QWidget(parent), m_caption(new Label(tr("Managed Devices"), this)),
      m_deleteButton(new QPushButton(tr("Del Device"), this)),
      m_addButton(new QPushButton(tr("Add Device"), this)), m_searchEdit(new QLineEdit(this)),
      m_searchButton(new SearchButton(m_searchEdit)), m_table(new ManageDeviceTable(this)),
      m_dialog(new AddDevicePage)
{
    m_dialog->setObjectName(QStringLiteral("addPage"));
    // Blocks the application's other windows while the dialog is open, although show() returns at
    // once.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->hide();

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);

    m_caption->setFixedSize(130, 22);
    m_caption->setAlignment(Qt::AlignCenter);
    m_deleteButton->setFixedSize(75, 22);
    m_addButton->setFixedSize(75, 22);
    m_searchEdit->setFixedSize(100, 22);
    m_searchEdit->setPlaceholderText(tr("search"));
    m_searchEdit->setObjectName(QStringLiteral("search_edit"));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_caption);
    top->addStretch();
    top->addWidget(m_deleteButton);
    top->addWidget(m_addButton);
    top->addWidget(m_searchEdit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addLayout(top);
    layout->addWidget(m_table);

    connect(m_addButton, &QPushButton::clicked, this, &HasManageDeviceWidget::addDeviceSlot);
    connect(m_table, &ManageDeviceTable::modify, this, &HasManageDeviceWidget::modifyTableSlot);
    connect(m_searchButton, &SearchButton::searchButtonClicked, this,
            &HasManageDeviceWidget::search);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &HasManageDeviceWidget::deleteSelectDeviceSlot);
}

HasManageDeviceWidget::~HasManageDeviceWidget()
{
    // The dialog was made without a parent, so Qt's deletion of child widgets does not reach it.
    delete m_dialog;
}

// Dialog and table must hold the same class, so both are set here. The table is rebuilt by this,
// which also drops its check marks.
void HasManageDeviceWidget::setDeviceClass(int deviceClass)
{
    m_deviceClass = deviceClass;
    m_dialog->setDeviceClass(deviceClass);
    m_table->setDeviceClass(deviceClass);
}

void HasManageDeviceWidget::addDeviceSlot()
{
    // Mode 1 is adding; there is no device yet, so the id is 0.
    m_dialog->prepare(1, 0);
    m_dialog->show();
}

void HasManageDeviceWidget::modifyTableSlot(int deviceId)
{
    // Mode 2 is modifying, with the device id that the table's modify signal carried.
    m_dialog->prepare(2, deviceId);
    m_dialog->show();
}

void HasManageDeviceWidget::nvdCfgTableSlot(int) {}

void HasManageDeviceWidget::search(bool)
{
    const QString key = m_searchEdit->text();
    // The placeholder is not part of text(), so an untouched field gives an empty key. The two
    // words are compared exactly, case included.
    if (key.isEmpty() || key == QLatin1String("Search") || key == QStringLiteral("搜索")) {
        NMessageBox::showMessage(tr("The key can't be NULL!"));
        return;
    }
    // The table clears its old selection before it looks, so after this message no row is
    // selected.
    if (m_table->selectMatchingRows(key) == 0)
        NMessageBox::showMessage(tr("No match record!"));
}

void HasManageDeviceWidget::deleteSelectDeviceSlot()
{
    // The table asks for confirmation itself and reports an empty choice.
    m_table->deleteCheckedDevices();
}
