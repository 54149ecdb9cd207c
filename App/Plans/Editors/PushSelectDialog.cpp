/*
 * Creates the combo and buttons shared by the push dialogs and ties them to the subclass's hooks.
 * The constructor places nothing: the subclass has to call layOut once its own choosing row and
 * list exist.
 */
#include "PushSelectDialog.h"

#include "Widgets/WindowDragMover.h"

#include "Widgets/NMessageBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

PushSelectDialog::PushSelectDialog(const QSize &size, const QString &title)
    : ShadowPop(nullptr, true)
    , m_combo(new QComboBox(this))
    , m_add(new QPushButton(tr("Add"), this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setFixedSize(size);
    // The kit's 12-pixel face keeps the choosing row inside the fixed width on every screen.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    // The dialog must be created with new, and pointers to it are invalid once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setTitle(title);
    for (QPushButton *button : {m_add, m_save, m_cancel}) {
        button->setFixedSize(66, 24);
        // Auto-default buttons in a QDialog react to Enter, which could add or save while the user
        // is still choosing.
        button->setAutoDefault(false);
    }
    // The lambdas call the virtual hooks at click time, when the subclass is fully constructed.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_combo->count() > 0)
            addCurrentTarget();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { saveTargets(); });
    connect(m_cancel, &QPushButton::clicked, this, &PushSelectDialog::onCancelClicked);
    new WindowDragMover(this);
}

void PushSelectDialog::layOut(QLayout *chooseRow, QWidget *list, Qt::Alignment listAlignment)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addSpacing(20);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 48, 15, 12);
    layout->setSpacing(8);
    layout->addLayout(chooseRow);
    layout->addWidget(list, 0, listAlignment);
    layout->addLayout(buttons);
    // Widgets created later are stacked above the close button; raising it keeps it clickable.
    m_closeButton->raise();
}

void PushSelectDialog::onCancelClicked()
{
    const int answer = NMessageBox::showMessage(tr("Cancel?"), NMessageBox::Yes | NMessageBox::No);
    if (answer & NMessageBox::Yes)
        close();
}
