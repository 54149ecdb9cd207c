#pragma once

#include <QStackedWidget>

class CTvWallCardList;
class TvWallWizard;

// The "TV Wall" page of the resource window: the wall card list and, while it runs, the
// wall wizard in its place.
class TvWallCfg : public QStackedWidget
{
    Q_OBJECT

public:
    explicit TvWallCfg(QWidget *parent = nullptr);
    ~TvWallCfg() override;

    CTvWallCardList *cardList() const { return m_cards; }
    TvWallWizard *wizard() const { return m_wizard; }

private:
    void openWizard();
    void onCancel();
    void onFinish();
    void closeWizard();

    CTvWallCardList *m_cards;
    TvWallWizard *m_wizard = nullptr;
};
