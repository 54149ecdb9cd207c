#pragma once

#include "Widgets/ModulePage.h"

class FloatingTitleItems;
class PushButton;
class QLabel;

// A module page that draws its own title bar while it floats: the 40 px band (theme colour or
// skin picture) with an icon, a white caption and Return, Max and Close; docked it shows no
// title. Max toggles full screen; Close and Return leave the maximised state first.
class TitledModulePage : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBarHeight = 40;

    // The caption is at least `captionWidth` wide.
    TitledModulePage(const QString &title, const QString &iconPicture, int captionWidth,
                     QWidget *parent);

    bool isMaximized() const;
    QLabel *iconLabel() const;
    QLabel *captionLabel() const;
    PushButton *closeButton() const;
    PushButton *maxButton() const;
    PushButton *returnButton() const;

public slots:
    void closeClicked();
    void minAndMaxClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);

protected:
    FloatingTitleItems *titleItems() const { return m_title; }
    void setCaption(const QString &text);
    void floatingChanged(bool floating) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Drags and resizes only a floating page of normal size.
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void layOutTitle();

    FloatingTitleItems *m_title;
};
