#pragma once

#include <QDialog>

class KelvoTrade_Windows;
class QGridLayout;
class QTableWidget;
struct MerpDInfo;

// The commodity class window: one row per merchandise detail of the
// session's merpDInfoMap (by SMid) with its processor, code, fees, delivery
// days, packing and quality, and buttons that open an order dialog for it
// ("交易", "快速交易", as trade0 QuickTrade chooses) or its detail page
// ("查看商品详情", trade0 MerpPropertyMerpUrl in the browser). The order
// dialogs run through windows. GUI thread only.
class QPeltClient_MerpClassShow final : public QDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_MerpClassShow(KelvoTrade_Windows& windows, QWidget* parent = nullptr);

    // Rebuilds the table from merpDInfoMap; text is not used.
    void showMerpClass(QString text);

    QTableWidget* table() const { return m_MerpClassTableWidget; }

public slots:
    void slot_StartTrade();
    void slot_LookPhoto();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void addRow(int row, const MerpDInfo& detail);

    KelvoTrade_Windows& m_windows;
    QGridLayout* gridLayout = nullptr;
    QTableWidget* m_MerpClassTableWidget = nullptr;
};
