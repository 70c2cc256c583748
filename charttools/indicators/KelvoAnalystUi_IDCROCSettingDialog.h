#pragma once

#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include <memory>

namespace Ui {
class KelvoAnalystUi_IDCROCSettingDialog;
}

// The setting dialog of ROC: the days back the rate compares and the ROCMA
// period (0 to 99 days), the ROC and ROCMA lines' colours. Blob: the two
// colours, then the two periods as doubles, 38 bytes.
class KelvoAnalystUi_IDCROCSettingDialog : public KelvoAnalystLua_IndicantConfigDialog
{
    Q_OBJECT

public:
    class Agent : public KelvoAnalystLua_IndicantConfigAgent
    {
    public:
        KelvoAnalystLua_IndicantConfigDialog* create() override;
    };

    explicit KelvoAnalystUi_IDCROCSettingDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~KelvoAnalystUi_IDCROCSettingDialog() override;

    // The whole layout, also past the end of the stream.
    void readParams(QDataStream& in) override;
    void writeParams(QDataStream& out) const override;

private:
    std::unique_ptr<Ui::KelvoAnalystUi_IDCROCSettingDialog> ui;
};
