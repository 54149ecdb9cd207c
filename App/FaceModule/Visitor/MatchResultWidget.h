#pragma once

#include <QPixmap>
#include <QWidget>

class PersonalInfoWidget;
class QLabel;
struct PersonDBInfo;

// The compare's outcome: the enrolled picture of the matched person, the person's data and
// one large result line.
class MatchResultWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MatchResultWidget(QWidget *parent = nullptr);

    void showPerson(const PersonDBInfo &person);
    void clearPerson();
    // The memo box shows the text.
    void setSimilarityText(const QString &text);
    void setResultText(const QString &text);
    // A picture that does not load leaves the label, but the next resize clears it.
    void setPicture(const QString &path);

    QLabel *pictureLabel() const { return m_picture; }
    QLabel *resultLabel() const { return m_result; }
    PersonalInfoWidget *personInfo() const { return m_person; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The picture's side for the panel's width: a quarter of it, at least 200.
    int pictureSide() const;
    void showScaled();

    QPixmap m_pixmap;
    QLabel *m_picture;
    PersonalInfoWidget *m_person;
    QLabel *m_result;
};
