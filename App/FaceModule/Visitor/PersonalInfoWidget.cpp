/*
 * Lays out a person's texts in a captioned grid and fills them from a PersonDBInfo record. The
 * record's text fields go through store::fieldText(), and its numeric codes become translated
 * words. The memo box has two writers, showPerson() and setMemo(); each replaces the whole text,
 * so the later call wins.
 */
#include "PersonalInfoWidget.h"

#include "Database/StoreCommon.h"
#include "Records/PersonDBInfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QTextEdit>

PersonalInfoWidget::PersonalInfoWidget(QWidget *parent)
    : QWidget(parent)
{
    // The selector in the style sheet below names this object, so the rule matches this widget and
    // not its child labels. The two strings must stay equal.
    setObjectName(QStringLiteral("personinfowidget"));
    setStyleSheet(QStringLiteral("QWidget#personinfowidget{background-color:gray;"
                                 "border-style:solid;border-width:1px;border-color:#dce4eb;}"));
    m_name = value(100);
    m_sex = value(80);
    m_type = value(160);
    m_company = value(160);
    m_memo = new QTextEdit(this);
    m_memo->setFixedSize(200, 60);

    auto *grid = new QGridLayout(this);
    grid->setSpacing(5);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(caption(tr("Name:"), 80, Qt::AlignRight), 0, 0, 1, 1);
    grid->addWidget(m_name, 0, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(caption(tr("Sex:"), 40, Qt::AlignRight), 0, 2, 1, 1);
    grid->addWidget(m_sex, 0, 3, 1, 1, Qt::AlignLeft);
    grid->addWidget(caption(tr("Type:"), 80, Qt::AlignRight), 1, 0, 1, 1);
    grid->addWidget(m_type, 1, 1, 1, 4, Qt::AlignLeft);
    grid->addWidget(caption(tr("Company:"), 80, Qt::AlignRight), 2, 0, 1, 1);
    grid->addWidget(m_company, 2, 1, 1, 4, Qt::AlignLeft);
    grid->addWidget(caption(tr("Memo:"), 80, Qt::AlignRight | Qt::AlignTop), 3, 0, 1, 1);
    grid->addWidget(m_memo, 3, 1, 1, 4, Qt::AlignLeft);
}

QLabel *PersonalInfoWidget::caption(const QString &text, int width, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, this);
    label->setFixedSize(width, 20);
    label->setAlignment(alignment);
    return label;
}

// The size is fixed, so a long text is cut off at the given width and does not stretch the grid.
QLabel *PersonalInfoWidget::value(int width)
{
    auto *label = new QLabel(this);
    label->setFixedSize(width, 20);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void PersonalInfoWidget::showPerson(const PersonDBInfo &person)
{
    m_name->setText(store::fieldText(person.name));
    // Only 0 takes the first text; any other value takes the second.
    m_sex->setText(person.sex == 0 ? tr("Male") : tr("Femal"));
    // A caller that wants an unknown kind to read as empty calls clearPerson() first.
    switch (person.type) {
    case 0: m_type->setText(tr("ID")); break;
    case 1: m_type->setText(tr("Passport")); break;
    case 2: m_type->setText(tr("License")); break;
    default: break;
    }
    m_company->setText(store::fieldText(person.company));
    // This overwrites what setMemo() wrote before, so a similarity text has to be set after the
    // person is shown.
    m_memo->setPlainText(store::fieldText(person.unstored));
}

void PersonalInfoWidget::clearPerson()
{
    m_name->clear();
    m_sex->clear();
    m_type->clear();
    m_company->clear();
    m_memo->clear();
}

void PersonalInfoWidget::setMemo(const QString &text)
{
    m_memo->setPlainText(text);
}
