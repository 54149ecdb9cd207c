#pragma once

#include <QWidget>

class PushButton;
class QLabel;

// The foldable title above a search section: a label and a toggle button whose text is the
// state (">" expanded, "<" collapsed). It only changes its look and reports; the panel folds.
class ContentTitleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ContentTitleWidget(QWidget *parent = nullptr);

    // The look alone; emits nothing.
    void setExpanded(bool expanded);
    bool isExpanded() const;
    void setTitleText(const QString &text);
    QLabel *titleLabel() const { return m_title; }
    PushButton *toggleButton() const { return m_toggle; }

signals:
    void ExpandContent();
    void CollapseContent();

public slots:
    void toggleButtonClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
    PushButton *m_toggle;
};
