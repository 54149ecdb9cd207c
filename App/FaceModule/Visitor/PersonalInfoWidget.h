#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;
struct PersonDBInfo;

// The matched person's data: name, sex, certificate kind, company and memo.
class PersonalInfoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PersonalInfoWidget(QWidget *parent = nullptr);

    // A certificate kind other than 0, 1 or 2 leaves the kind shown before.
    void showPerson(const PersonDBInfo &person);
    void clearPerson();
    void setMemo(const QString &text);

    QLabel *nameValue() const { return m_name; }
    QLabel *sexValue() const { return m_sex; }
    QLabel *typeValue() const { return m_type; }
    QLabel *companyValue() const { return m_company; }
    QTextEdit *memoBox() const { return m_memo; }

private:
    QLabel *caption(const QString &text, int width, Qt::Alignment alignment);
    QLabel *value(int width);

    QLabel *m_name;
    QLabel *m_sex;
    QLabel *m_type;
    QLabel *m_company;
    QTextEdit *m_memo;
};
