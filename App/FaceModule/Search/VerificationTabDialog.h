#pragma once

#include <QDialog>

class QTabWidget;
class VerifyHistorySearchWidget;
class VerifyPicCompareWidget;

// The borderless dialog inside the face search page that carries its two tabs, "picture"
// and "history"; Escape never closes it.
class VerificationTabDialog : public QDialog
{
    Q_OBJECT

public:
    explicit VerificationTabDialog(QWidget *parent = nullptr);

    QWidget *backgroundWidget() const { return m_background; }
    QTabWidget *tabWidget() const { return m_tabs; }
    VerifyPicCompareWidget *picturePage() const { return m_picturePage; }
    VerifyHistorySearchWidget *historyPage() const { return m_historyPage; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_background;
    QTabWidget *m_tabs;
    VerifyPicCompareWidget *m_picturePage;
    VerifyHistorySearchWidget *m_historyPage;
};
