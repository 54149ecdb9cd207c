#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
struct QueryAlamrResult;

// A cell of the compare history table with its own copy of the row's record: the captured
// picture, or the "detail" button that completes the hits and asks for the detail window.
class TranslateWidget : public QWidget
{
    Q_OBJECT

public:
    enum Mode { PictureMode, ButtonMode };

    // `serverHandle`: the login handle of the face server that delivered the record.
    TranslateWidget(Mode mode, const QueryAlamrResult &record, int serverHandle,
                    QWidget *parent = nullptr);
    ~TranslateWidget() override;

    Mode mode() const { return m_mode; }
    const QueryAlamrResult *record() const { return m_record.get(); }
    int serverHandle() const { return m_serverHandle; }
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    QLabel *pictureLabel() const { return m_label; }
    QPushButton *detailButton() const { return m_button; }

signals:
    void signalClickedRowDetail(const QueryAlamrResult *info, int row);

public slots:
    void onSlotClickedDetailFunc();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Mode m_mode;
    std::unique_ptr<QueryAlamrResult> m_record;
    int m_serverHandle;
    int m_row = 0;
    QLabel *m_label;
    QPushButton *m_button;
};
