#pragma once

#include "Records/VerifyAlarmInfo.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One further matched person in the more panel of a hit: name, library picture, similarity.
class SingleDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SingleDetailWidget(QWidget *parent = nullptr);

    void setPersonInfo(const VerifyAlarmInfo::VerifyPersonInfo &person);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showName();

    QString m_fullName;
    QVBoxLayout *m_layout;
    QLabel *m_nameCaption;
    QLabel *m_name;
    QLabel *m_picture;
    QLabel *m_similarity;
};
