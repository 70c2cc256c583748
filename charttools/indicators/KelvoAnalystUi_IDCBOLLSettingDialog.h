#pragma once

#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include <memory>

namespace Ui {
class KelvoAnalystUi_IDCBOLLSettingDialog;
}

// The setting dialog of Bollinger bands: a period of 10 to 40 days, a band
// width of 1 to 8 around the middle line, the upper, middle and lower lines'
// colours. Blob: the three
// colours, then the period and the width as doubles, 49 bytes.
class KelvoAnalystUi_IDCBOLLSettingDialog : public KelvoAnalystLua_IndicantConfigDialog
{
    Q_OBJECT

public:
    class Agent : public KelvoAnalystLua_IndicantConfigAgent
    {
    public:
        KelvoAnalystLua_IndicantConfigDialog* create() override;
    };

    explicit KelvoAnalystUi_IDCBOLLSettingDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~KelvoAnalystUi_IDCBOLLSettingDialog() override;

    // The whole layout, also past the end of the stream.
    void readParams(QDataStream& in) override;
    void writeParams(QDataStream& out) const override;

private:
    std::unique_ptr<Ui::KelvoAnalystUi_IDCBOLLSettingDialog> ui;
};
