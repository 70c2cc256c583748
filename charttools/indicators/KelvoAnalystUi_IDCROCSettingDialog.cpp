/*
 * Gives the shared blob helpers two colour fields and two spin boxes to fill from a stream or
 * write to one; the agent's dialog starts with the form's own values.
 */
#include "KelvoAnalystUi_IDCROCSettingDialog.h"

#include "ui_KelvoAnalystUi_IDCROCSettingDialog.h"

#include "IndicantBlobFields.h"

KelvoAnalystLua_IndicantConfigDialog* KelvoAnalystUi_IDCROCSettingDialog::Agent::create()
{
    return new KelvoAnalystUi_IDCROCSettingDialog;
}

KelvoAnalystUi_IDCROCSettingDialog::KelvoAnalystUi_IDCROCSettingDialog(QWidget* parent, Qt::WindowFlags flags)
    : KelvoAnalystLua_IndicantConfigDialog(parent, flags)
    , ui(new Ui::KelvoAnalystUi_IDCROCSettingDialog)
{
    ui->setupUi(this);
}

KelvoAnalystUi_IDCROCSettingDialog::~KelvoAnalystUi_IDCROCSettingDialog() = default;

void KelvoAnalystUi_IDCROCSettingDialog::readParams(QDataStream& in)
{
    // Same order as in writeParams, or values would land in the wrong controls: 2 x 11 bytes of
    // colour, then 2 x 8 of periods, 38 in all.
    IndicantBlobFields::readColoursThenPeriods(in, {ui->c1, ui->c2}, {ui->sp1, ui->sp2});
}

void KelvoAnalystUi_IDCROCSettingDialog::writeParams(QDataStream& out) const
{
    IndicantBlobFields::writeColoursThenPeriods(out, {ui->c1, ui->c2}, {ui->sp1, ui->sp2});
}
