#pragma once

#include "KelvoAnalystLua_IndicantConfigAgent.h"
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include <memory>

namespace Ui {
class KelvoAnalystUi_IDCMASettingDialog;
}

// The setting dialog of the moving averages MA, HMA and LMA: five rows MA1
// to MA5 of a show flag, a period of 5 to 300 days and a colour. Their blob
// holds the rows in order, each a colour, the period and the flag (1.0
// shown) as doubles: 27 bytes a row, 135 in all.
class KelvoAnalystUi_IDCMASettingDialog : public KelvoAnalystLua_IndicantConfigDialog
{
    Q_OBJECT

public:
    // Makes the dialog of one of the three kinds, titled by `mode`: 0 MA,
    // 1 HMA, 2 LMA.
    class Agent : public KelvoAnalystLua_IndicantConfigAgent
    {
    public:
        explicit Agent(int mode);
        KelvoAnalystLua_IndicantConfigDialog* create() override;

    private:
        int m_mode;
    };

    explicit KelvoAnalystUi_IDCMASettingDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~KelvoAnalystUi_IDCMASettingDialog() override;

    // Rows up to the end of the stream; the rows after it stay as they are.
    void readParams(QDataStream& in) override;
    void writeParams(QDataStream& out) const override;

private:
    std::unique_ptr<Ui::KelvoAnalystUi_IDCMASettingDialog> ui;
};
