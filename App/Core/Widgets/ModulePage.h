#pragma once

#include "Widgets/DropShadowWidget.h"

#include <QPointer>
#include <QStringList>

class QLabel;
class QToolButton;

// A module page as the main window keeps it: docked in the page stack, or floating in a
// frameless window of its own with a title band (Return, Maximise, Close). The page's own
// content comes with its module; until then it shows its title. Every operation the main
// window asks of a page is noted in calls(), in order, so the shell's wiring can be followed.
class ModulePage : public DropShadowWidget
{
    Q_OBJECT

public:
    // `bandHeight`: the top margin the title band takes while the page floats.
    ModulePage(const QString &title, QWidget *parent, int bandHeight = 40);

    bool isFloating() const { return m_floating; }
    // The floating protocol: the generic title band with Return, Maximise and Close is shown
    // while the page floats. Pages offer one form or the other, as their module names it.
    // A page with float and dock code of its own overrides these and calls the base's, which
    // notes the call and keeps the floating state.
    virtual void floatAsWindow();
    virtual void dockToMainWindow();
    void setFloating(bool floating);
    bool hasOwnTitleBar() const { return m_ownTitleBar; }
    QString title() const;
    void setTitle(const QString &title);
    QStringList calls() const { return m_calls; }

signals:
    void returnToWidget();
    void closeWindow();

protected:
    // Shows the title band and keeps its flag; the page's float and dock operations use it.
    void setFloatingBand(bool floating);
    void note(const QString &call) { m_calls << call; }
    // Puts the page's own content where its title stood. A later call replaces it and deletes
    // the content before, with every child the page did not take out first.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content.data(); }
    // For pages that draw their own title bar: the generic band and its buttons stay hidden for
    // good, no band colour is painted and the layout's margins are the page's. The page's bar
    // emits returnToWidget() and closeWindow() itself. Call it in the constructor.
    void useOwnTitleBar();
    // Called after every change of the floating state: float, dock and setFloating.
    virtual void floatingChanged(bool floating) { Q_UNUSED(floating) }
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onMaxClicked();

private:
    void placeBand();

    bool m_floating = false;
    bool m_ownTitleBar = false;
    int m_bandHeight;
    QPointer<QWidget> m_content;
    QLabel *m_bandTitle;
    QLabel *m_body;
    QToolButton *m_returnButton;
    QToolButton *m_maxButton;
    QToolButton *m_closeButton;
    QStringList m_calls;
};
