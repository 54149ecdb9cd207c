#pragma once

#include <QWidget>

class PushButton;
class QHBoxLayout;
class QLabel;

// One toolkit entry of the home page: a picture button with a text beside it. A press on the
// text emits at once, without waiting for the release.
class SkinToolButton : public QWidget
{
    Q_OBJECT

public:
    explicit SkinToolButton(QWidget *parent = nullptr);

    void setPicName(const QString &name);
    void setText(const QString &text);
    void setTextColour(const QColor &colour);
    PushButton *pictureButton() const { return m_button; }
    QLabel *textLabel() const { return m_label; }

signals:
    void clicked();

public slots:
    void btn_mouse_over();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    PushButton *m_button;
    QLabel *m_label;
    QHBoxLayout *m_layout;
    QString m_picName;
    QString m_text;
};
