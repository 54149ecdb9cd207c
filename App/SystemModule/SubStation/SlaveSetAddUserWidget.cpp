/*
 * Runs a frameless modal form that edits one SlaveUserData in place. An opener calls setUser to
 * bind its record and fill the fields, then showOver to display them. Save copies the fields into
 * a UserForm, lets SlaveInput check it, and writes the bound record only when no refusal text
 * comes back. signalSave follows the write and precedes close, so a directly connected slot finds
 * the new values in its own record. Closing deletes the form, which is why the openers hold it in
 * a QPointer.
 */
#include "SlaveSetAddUserWidget.h"

#include "RightTree.h"
#include "SlaveInput.h"
#include "SubStationStyle.h"

#include "Database/StoreCommon.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/WindowDragMover.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

SlaveSetAddUserWidget::SlaveSetAddUserWidget()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window)
    , m_name(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
    , m_rights(new RightTree(this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    // The frameless window is drawn wholly by paintEvent; with this attribute the pixels it leaves
    // unpainted stay transparent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(354, 356);
    new WindowDragMover(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_rights->setEnabled(false);
    SubStationStyle::styleButton(m_save);
    SubStationStyle::styleButton(m_cancel);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(45, 45, 45, 35);
    grid->addWidget(formLabel(tr("UserName:"), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(formLabel(tr("PassWd:"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(formLabel(tr("Right:"), this), 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_rights, 2, 1);
    grid->addWidget(formLabel(tr("Remark:"), this), 3, 0);
    grid->addWidget(m_remark, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(m_save, &QPushButton::clicked, this, &SlaveSetAddUserWidget::onSave);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
}

void SlaveSetAddUserWidget::setUser(SlaveUserData *user)
{
    m_user = user;
    if (!user)
        return;
    m_name->setText(store::fieldText(user->Name));
    m_password->setText(store::fieldText(user->PassWd));
    m_remark->setText(store::fieldText(user->Remark));
    // Ticks and tree items are paired by index, and an item beyond the end of the ticks is left as
    // it is. Boxes are ticked here and never cleared, so this counts on a newly built form.
    const QList<bool> ticks = SlaveInput::rightTicks(*user);
    const QList<QTreeWidgetItem *> items = m_rights->items();
    for (int i = 0; i < items.size(); ++i) {
        if (i < ticks.size() && ticks.at(i))
            items.at(i)->setCheckState(0, Qt::Checked);
    }
}

void SlaveSetAddUserWidget::showOver(QWidget *opener)
{
    // rect().center() of the 354 x 356 form is (176, 177), so an opener window centred at (960,
    // 540) puts the top left corner at (784, 363). Without an opener the placement is left to the
    // window system.
    if (opener)
        move(opener->window()->frameGeometry().center() - rect().center());
    show();
}

void SlaveSetAddUserWidget::onSave()
{
    SlaveInput::UserForm form;
    form.name = m_name->text();
    form.password = m_password->text();
    form.remark = m_remark->text();
    const QString refusal = SlaveInput::checkUser(form);
    if (!refusal.isEmpty()) {
        // A refused form stays open with its text intact, and the bound record has not been
        // touched yet.
        NMessageBox::showMessage(refusal, NMessageBox::Ok);
        return;
    }
    if (m_user)
        SlaveInput::writeUser(form, *m_user);
    emit signalSave();
    close();
}

void SlaveSetAddUserWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrameSlices(painter, QPixmap(QStringLiteral(":/resourceManage/addpage")), size());
    const QRect body = rect().adjusted(5, 5, -5, -5);
    // The body is 344 x 346 px inside a 5 px margin. The blue 6 px strip lies on its top edge, so
    // it has to be painted after the white.
    painter.fillRect(body, Qt::white);
    painter.fillRect(QRect(body.left(), body.top(), body.width(), 6), QColor(7, 130, 237));
}
