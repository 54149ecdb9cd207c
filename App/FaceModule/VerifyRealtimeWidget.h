#pragma once

#include "Widgets/ModulePage.h"

class NewRealtimeVerifyWidgetEx;
class PushButton;
class QLabel;

// The real-time face match page: docked in the main window's page stack, or floating as a
// frameless window with its own 40 px title band (icon, title, Return, Max and Close).
class VerifyRealtimeWidget : public ModulePage
{
    Q_OBJECT

public:
    static constexpr int kBandHeight = 40;

    explicit VerifyRealtimeWidget(QWidget *parent = nullptr);

    NewRealtimeVerifyWidgetEx *body() const { return m_body; }
    bool isMaximised() const { return m_maximised; }
    PushButton *returnButton() const { return m_returnButton; }
    PushButton *maxButton() const { return m_maxButton; }
    PushButton *closeButton() const { return m_closeButton; }

public slots:
    void minAndMaxClicked();
    void closeClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool bDefault);

protected:
    void floatingChanged(bool floating) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void applyMode();
    void resetMaximised();
    QString maxPicture(bool restore) const;

    NewRealtimeVerifyWidgetEx *m_body;
    QLabel *m_icon;
    QLabel *m_title;
    PushButton *m_returnButton;
    PushButton *m_maxButton;
    PushButton *m_closeButton;
    bool m_maximised = false;
};
