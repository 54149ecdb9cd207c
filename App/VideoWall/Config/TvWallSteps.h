#pragma once

#include <QWidget>

class DecodingTree;
class QPushButton;
class TvWallRichScreen;

// The wall wizard's step page: the screen editor beside the decoder output tree, and the
// buttons Previous, Next, Finish and Cancel. Step 1 binds outputs to cells, step 2 joins cells.
class TvWallSteps : public QWidget
{
    Q_OBJECT

public:
    explicit TvWallSteps(QWidget *parent = nullptr);

    TvWallRichScreen *screen() const { return m_screen; }
    DecodingTree *tree() const { return m_tree; }
    int step() const { return m_step; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *finishButton() const { return m_finish; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // 0 Previous, 1 Next, 2 Finish, 3 Cancel.
    void signalclicked(int btindex);

private:
    void loadScreen();
    void onPrevious();
    void onNext();
    void onFinish();

    TvWallRichScreen *m_screen;
    DecodingTree *m_tree;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_finish;
    QPushButton *m_cancel;
    int m_step = 1;
};
