#pragma once

#include <QWidget>

class PushButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// One home-page launcher: a picture button beside a title and a one-line description. A
// press and release at the very same point anywhere on it counts as a click.
class SkinButtonWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SkinButtonWidget(QWidget *parent = nullptr);

    void setPicName(const QString &name);
    void setTexts(const QString &title, const QString &description);
    // Invalid: the palette's text colour.
    void setDescriptionColour(const QColor &colour);
    PushButton *pictureButton() const { return m_button; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PushButton *m_button;
    QLabel *m_titleLabel;
    QLabel *m_descriptionLabel;
    bool m_mouseDown = false;
    int m_pressX = 0;
    int m_pressY = 0;
    QHBoxLayout *m_layout;
    QVBoxLayout *m_textLayout;
    QString m_picName;
    QString m_title;
    QString m_description;
};
