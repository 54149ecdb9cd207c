/*
 * Lays out a 16 by 16 picture button and a 20 pixel wide label in one row and turns a click into
 * one of two signals. The mode and the bind id are read at the moment of the click, so both may be
 * changed while the cell is shown.
 */
#include "Widgets/DeleteButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

DeleteButton::DeleteButton(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
    , m_label(new QLabel(this))
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    m_label->setFont(font);
    m_button->setFixedSize(16, 16);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton{background:transparent;border:none;"
        "background-image:url(:/pointPatro/add_hover);}QPushButton:hover,pressed{"
        "background:transparent;border:none;background-image:url(:/pointPatro/add);}"));
    m_label->setFixedSize(20, 16);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    row->addWidget(m_label);
    connect(m_button, &QPushButton::clicked, this, &DeleteButton::del_buttonClicked);
}

void DeleteButton::setIconPath(const QString &path)
{
    // The single arg() call fills both %1 places, so the path is given without a suffix: ":/a/del"
    // yields ":/a/del" at rest and ":/a/del_hover" under the mouse, and both resources must exist.
    m_button->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;border:none;background-image:url(%1);}"
                       "QPushButton:hover,pressed{background:transparent;border:none;"
                       "background-image:url(%1_hover);}")
            .arg(path));
}

void DeleteButton::setText(const QString &text)
{
    m_label->setText(text);
    if (text.isEmpty())
        m_label->hide();
}

QString DeleteButton::text() const
{
    return m_label->text();
}

void DeleteButton::del_buttonClicked()
{
    if (m_deleteMode)
        emit delBindData(m_bindId);
    else
        emit addClicked();
}
