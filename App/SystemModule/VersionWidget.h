#pragma once

#include "Widgets/TitledModulePage.h"

class QLabel;

// The version page: "Version: " and the branding's version text on the background picture.
class VersionWidget : public TitledModulePage
{
    Q_OBJECT

public:
    explicit VersionWidget(QWidget *parent = nullptr);

    void floatAsWindow() override;
    void dockToMainWindow() override;
    QLabel *versionLabel() const { return m_version; }

public slots:
    void translateLanguage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_background;
    QLabel *m_version;
};
