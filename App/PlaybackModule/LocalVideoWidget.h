#pragma once

#include <QVariant>
#include <QWidget>

// The "Local record" panel of the playback page: the search of recordings and pictures saved
// on this workstation.
class LocalVideoWidget : public QWidget
{
    Q_OBJECT

public:
    // File kinds at or above this one are pictures.
    static constexpr int kPictureKind = 1000;

    explicit LocalVideoWidget(QWidget *parent = nullptr);

    // What the panel searches: below kPictureKind recordings, from it on pictures.
    int currentFileKind() const { return m_fileKind; }
    void setFileKind(int kind) { m_fileKind = kind; }
    void hideCalendar();
    void resetConditions();

signals:
    void onSignalSearchRecord(QVariant cond);
    void onSignalSaveRecord();
    void onSignalDownRecord();
    void signalShowVideoModel();
    void signalShowPhotoModel();

private:
    int m_fileKind = 0;
};
