#pragma once

#include "Widgets/ModulePage.h"

class FloatingTitleItems;
class PushButton;
class QLabel;
class VerificationTabDialog;

// The "Face Search" page: its tab dialog with search by picture and the compare history.
// Floating, it draws its own title bar (icon, title, Return, Max and Close) and is dragged and
// resized by the base unless full screen.
class VerifySystemWidget : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kTitleBandHeight = 39;

    explicit VerifySystemWidget(QWidget *parent = nullptr);

    bool isFullScreenPage() const;
    QLabel *iconLabel() const;
    QLabel *titleLabel() const;
    PushButton *closeButton() const;
    PushButton *maxButton() const;
    PushButton *returnButton() const;
    VerificationTabDialog *tabDialog() const { return m_tabDialog; }

public slots:
    void minAndMaxClicked();
    void closeClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);

protected:
    void floatingChanged(bool floating) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void layoutTitleBar();

    FloatingTitleItems *m_title;
    VerificationTabDialog *m_tabDialog;
};
