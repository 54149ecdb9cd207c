#pragma once

#include <QWidget>

class QVBoxLayout;
class iisTaskPanelScheme;

// One folding box of a task panel: a header with the title and, under it, the body whose
// layout the owner fills. A click on the header of an expandable box folds or unfolds it.
class iisTaskBox : public QWidget
{
    Q_OBJECT

public:
    iisTaskBox(const QString &title, bool expandable, QWidget *parent = nullptr);

    QVBoxLayout *groupLayout() const { return m_groupLayout; }
    // true folds the body away, false shows it.
    void foldMe(bool fold);
    bool isFolded() const { return m_folded; }
    bool isExpandable() const { return m_expandable; }
    QString title() const { return m_title; }
    void setScheme(const iisTaskPanelScheme *scheme);

    QWidget *header() const { return m_header; }
    QWidget *body() const { return m_body; }

signals:
    void foldChanged(bool folded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintHeader();

    QString m_title;
    bool m_expandable;
    bool m_folded = false;
    QWidget *m_header;
    QWidget *m_body;
    QVBoxLayout *m_groupLayout;
    const iisTaskPanelScheme *m_scheme = nullptr;
};
