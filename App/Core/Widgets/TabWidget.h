#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TabPushButton;

// The program's tab widget: flat tab buttons over a stack of pages, optionally inside the
// picture frame, with optional import and export buttons at the right end of the tab row.
class TabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TabWidget(QWidget *parent = nullptr, bool framed = false);

    int addTab(QWidget *page, const QString &text);
    // Returns the page's stack index, or -1 for a null page.
    int addTab(QWidget *page, const QString &text, const QSize &size);
    // -1 before the first tab.
    int currentIndex() const;
    QWidget *currentWidget() const;
    // Selects the tab of that page without a signal; an unknown index keeps the current tab.
    void setCurrentIndex(int index);
    void setConfigButtonsVisible(bool visible);

signals:
    void currentChanged(int index);
    void signalImportConfig();
    void signalExportConfig();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTabSelected(int index);
    int rowStart() const;

    bool m_framed;
    QList<TabPushButton *> m_tabs;
    TabPushButton *m_currentTab = nullptr;
    TabPushButton *m_previousTab = nullptr;
    QPushButton *m_importButton;
    QPushButton *m_exportButton;
    QPushButton *m_closeButton;
    QStackedWidget *m_stack;
    QHBoxLayout *m_tabRow;
    QVBoxLayout *m_mainLayout;
    QString m_selectedStyle;
    QString m_normalStyle;
    QPixmap m_framePicture;
};
