#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;
class RegisterIcon;

// The column of the last twenty captured faces at the gate, newest on top.
class VisitorRegisterListWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxEntries = 20;

    explicit VisitorRegisterListWidget(QWidget *parent = nullptr);

    void addFromPath(const QString &time, const QString &picturePath);
    // JPEG bytes of a capture that came without a file.
    void addFromData(const QString &time, const char *bytes, int length);
    // Places the entries top down, newest first.
    void relayout();

    const QList<RegisterIcon *> &entries() const { return m_entries; }
    QWidget *inner() const { return m_inner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void addEntry(RegisterIcon *entry);

    QScrollArea *m_scrollArea;
    QWidget *m_inner;
    QList<RegisterIcon *> m_entries;
};
