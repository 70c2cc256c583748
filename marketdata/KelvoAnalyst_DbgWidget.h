#pragma once

#include <QDialog>

class Ui_KelvoAnalyst_DbgWidget;

// The hidden server-settings dialog: points the next login's quote and
// chart-data links at other servers (the data manager's properties
// "graphIp", "graphPort", "priceIp", "pricePort", read by startLinks while
// F_SERVER_OVERRIDE is on), takes them back, and empties the chart-data
// cache folder. Nothing is written to disk but the cache's removal; the
// links running now keep their servers. GUI thread only.
class KelvoAnalyst_DbgWidget : public QDialog
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_DbgWidget(QWidget* parent = nullptr);
    ~KelvoAnalyst_DbgWidget() override;

    Ui_KelvoAnalyst_DbgWidget* form() const { return m_ui; }

private slots:
    // Empties DIRBASE + "graphdata", keeping the folder.
    void slot_clean();
    void on_btn_setting_clicked();
    void on_btn_clear_clicked();

private:
    Ui_KelvoAnalyst_DbgWidget* m_ui;
};
