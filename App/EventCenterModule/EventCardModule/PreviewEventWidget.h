#pragma once

#include "Widgets/SelectableCard.h"

#include <QWidget>

#include <memory>

class LayoutLabel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct EventDBInfo;

// One event as a card: type icon and name, the mark flag, the picture with time and source,
// and the buttons "Update", "Handle", "Mark" and "Ignore". It only shows and reports; the
// carousel handles the event.
class PreviewEventWidget : public QWidget, public SelectableCard
{
    Q_OBJECT

public:
    explicit PreviewEventWidget(QWidget *parent = nullptr);
    ~PreviewEventWidget() override;

    void setEventInfo(const EventDBInfo &event);
    void eventInfo(EventDBInfo &out) const;
    const EventDBInfo &eventRecord() const { return *m_event; }
    // The carousel tells the card its size before placing it.
    void setCardSize(int width, int height);

    bool isSelected() const override { return m_selected; }
    void setUnselected() override;

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *flagLabel() const { return m_flagLabel; }
    LayoutLabel *picture() const { return m_picture; }
    QPushButton *updateButton() const { return m_updateButton; }
    QPushButton *handleButton() const { return m_handleButton; }
    QPushButton *markButton() const { return m_markButton; }
    QPushButton *ignoreButton() const { return m_ignoreButton; }
    QString iconPath() const { return m_iconPath; }

signals:
    void clicked();
    void sigImproveEventLevel();
    void sigGotoDealwithList();
    void sigMarkEventFlag();
    void sigIgnoreEventInfo();

public slots:
    void onClickedButtonFunction();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *makeButton(const QString &text);

    std::unique_ptr<EventDBInfo> m_event;
    bool m_selected = false;
    QVBoxLayout *m_mainLayout;
    QHBoxLayout *m_topLayout;
    QHBoxLayout *m_bottomLayout;
    QLabel *m_iconLabel;
    QLabel *m_nameLabel;
    QLabel *m_flagLabel;
    LayoutLabel *m_picture;
    QPushButton *m_updateButton;
    QPushButton *m_handleButton;
    QPushButton *m_markButton;
    QPushButton *m_ignoreButton;
    QString m_iconPath;
    QSize m_cardSize;
};
