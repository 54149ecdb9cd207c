/*
 * Keeps one text in m_text and shows it through a label or a line edit, with one of the two
 * visible at a time. Typing and setText both end in showText, which redraws the label and the tool
 * tips from m_text.
 */
#include "NVDEditWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

NVDEditWidget::NVDEditWidget(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_label(new QLabel(this))
    , m_edit(new QLineEdit(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_edit);
    m_label->setAlignment(Qt::AlignCenter);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->hide();
    connect(m_edit, &QLineEdit::textChanged, this, &NVDEditWidget::onSlotChangedEdit);
}

void NVDEditWidget::setMasked(bool masked)
{
    m_masked = masked;
    m_edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    showText();
}

void NVDEditWidget::setText(const QString &text)
{
    m_text = text;
    m_edit->setText(text);
    // textChanged fires only when the edit's text differs, so the label is redrawn here without
    // relying on that signal.
    showText();
}

void NVDEditWidget::onSlotChangedEdit(const QString &text)
{
    m_text = text;
    showText();
}

void NVDEditWidget::showText()
{
    const QString shown = m_masked ? QString(m_text.size(), QChar(0x2022)) : m_text;
    m_label->setText(shown);
    m_label->setToolTip(m_masked ? QString() : shown);
    m_edit->setToolTip(m_masked ? QString() : shown);
}

// Only swaps the visible child: typed text is already in m_text, so leaving the edit neither
// commits nor reverts it.
void NVDEditWidget::setEditing(bool editing)
{
    m_editing = editing;
    m_edit->setVisible(editing);
    m_label->setVisible(!editing);
}
