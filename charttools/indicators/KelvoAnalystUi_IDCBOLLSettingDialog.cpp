/*
 * Connects the form's colour fields and spin boxes to the shared blob helpers, which do the
 * streaming; the agent makes a new dialog at each call.
 */
#include "KelvoAnalystUi_IDCBOLLSettingDialog.h"

#include "ui_KelvoAnalystUi_IDCBOLLSettingDialog.h"

#include "IndicantBlobFields.h"

KelvoAnalystLua_IndicantConfigDialog* KelvoAnalystUi_IDCBOLLSettingDialog::Agent::create()
{
    return new KelvoAnalystUi_IDCBOLLSettingDialog;
}

KelvoAnalystUi_IDCBOLLSettingDialog::KelvoAnalystUi_IDCBOLLSettingDialog(QWidget* parent, Qt::WindowFlags flags)
    : KelvoAnalystLua_IndicantConfigDialog(parent, flags)
    , ui(new Ui::KelvoAnalystUi_IDCBOLLSettingDialog)
{
    ui->setupUi(this);
}

KelvoAnalystUi_IDCBOLLSettingDialog::~KelvoAnalystUi_IDCBOLLSettingDialog() = default;

void KelvoAnalystUi_IDCBOLLSettingDialog::readParams(QDataStream& in)
{
    // The order inside the braces is the blob's layout and must match writeParams: 3 colours of 11
    // bytes and 2 doubles of 8 make 49.
    IndicantBlobFields::readColoursThenPeriods(in, {ui->c1, ui->c2, ui->c3}, {ui->sp1, ui->sp2});
}

void KelvoAnalystUi_IDCBOLLSettingDialog::writeParams(QDataStream& out) const
{
    IndicantBlobFields::writeColoursThenPeriods(out, {ui->c1, ui->c2, ui->c3}, {ui->sp1, ui->sp2});
}
