#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The split bar of the wall editor's binding step: split buttons from 1 x 1 to 8 x 8 (7 x 7
// hidden), row and column selectors and Clear. Holds no wall data; every control ends in a
// signal the editor handles.
class TvWallPoorCtrBar : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallPoorCtrBar(QWidget *parent = nullptr);

    // The button of n x n cells (1 to 8), the selectors and Clear, for the editor's tests.
    QPushButton *splitButton(int n) const;
    QComboBox *rowSelector() const { return m_rowBox; }
    QComboBox *colSelector() const { return m_colBox; }
    QPushButton *clearButton() const { return m_clearButton; }

signals:
    void signalClear();
    void signalSplitWindow(int row, int col);
    void signalSplitChanged();

public slots:
    void onSlotMatrixChanged(const QString &text);
    void onSlotActivedChanged(int index);
    void onSlotChangedSplitNum(int row, int col);

private:
    void splitRequest(int n);
    void matrixChanged(const QComboBox *selector, const QString &text);
    QComboBox *newSelector();

    QHBoxLayout *m_layout = nullptr;
    QList<QPushButton *> m_splitButtons;
    QLabel *m_rowLabel = nullptr;
    QComboBox *m_rowBox = nullptr;
    QLabel *m_colLabel = nullptr;
    QComboBox *m_colBox = nullptr;
    QPushButton *m_clearButton = nullptr;
};
