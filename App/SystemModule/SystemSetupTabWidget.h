#pragma once

#include "Widgets/TitledModulePage.h"

class BasicDeviceWidget;
class ExportConfigWidget;
class FileConfigWidget;
class TabWidget;

// The system setup window: the "Basic Config" and "File Config" pages under a tab bar whose
// import and export buttons open the configuration dialog.
class SystemSetupTabWidget : public TitledModulePage
{
    Q_OBJECT

public:
    explicit SystemSetupTabWidget(QWidget *parent = nullptr);
    // The first tab, with the caption "Basic Config".
    void showBasicConfigTab();

    TabWidget *tabWidget() const { return m_tabs; }
    BasicDeviceWidget *basicPage() const { return m_basic; }
    FileConfigWidget *filePage() const { return m_file; }
    ExportConfigWidget *configDialog() const { return m_dialog; }

public slots:
    void changeTitleSlot(int index);
    void onSlotOpenImportDialog();
    void onSlotOpenExportDialog();

protected:
    void floatingChanged(bool floating) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTitleIcon(const QString &picture);
    void setWindowTitleText(const QString &text);
    void layoutTitleBar();
    void openDialog(int mode);

    TabWidget *m_tabs;
    BasicDeviceWidget *m_basic;
    FileConfigWidget *m_file;
    ExportConfigWidget *m_dialog;
};
