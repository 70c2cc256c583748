#pragma once

#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include <memory>

namespace Ui {
class KelvoAnalystUi_IDCMACDSettingDialog;
}

// The setting dialog of MACD: the short, long and DEA periods (0 to 99 days)
// and the DIFF and DEA lines' colours. Blob: the two colours, then the three
// periods as doubles, 46 bytes.
class KelvoAnalystUi_IDCMACDSettingDialog : public KelvoAnalystLua_IndicantConfigDialog
{
    Q_OBJECT

public:
    class Agent : public KelvoAnalystLua_IndicantConfigAgent
    {
    public:
        KelvoAnalystLua_IndicantConfigDialog* create() override;
    };

    explicit KelvoAnalystUi_IDCMACDSettingDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~KelvoAnalystUi_IDCMACDSettingDialog() override;

    // The whole layout, also past the end of the stream.
    void readParams(QDataStream& in) override;
    void writeParams(QDataStream& out) const override;

private:
    std::unique_ptr<Ui::KelvoAnalystUi_IDCMACDSettingDialog> ui;
};
