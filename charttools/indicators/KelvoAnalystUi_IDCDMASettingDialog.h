#pragma once

#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include <memory>

namespace Ui {
class KelvoAnalystUi_IDCDMASettingDialog;
}

// The setting dialog of DMA: the first and second averages' periods,
// subtracted, and the AMA period (0 to 99 days), the DDD and AMA lines'
// colours. Blob: the two colours, then the three periods as doubles, 46
// bytes.
class KelvoAnalystUi_IDCDMASettingDialog : public KelvoAnalystLua_IndicantConfigDialog
{
    Q_OBJECT

public:
    class Agent : public KelvoAnalystLua_IndicantConfigAgent
    {
    public:
        KelvoAnalystLua_IndicantConfigDialog* create() override;
    };

    explicit KelvoAnalystUi_IDCDMASettingDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~KelvoAnalystUi_IDCDMASettingDialog() override;

    // The whole layout, also past the end of the stream.
    void readParams(QDataStream& in) override;
    void writeParams(QDataStream& out) const override;

private:
    std::unique_ptr<Ui::KelvoAnalystUi_IDCDMASettingDialog> ui;
};
