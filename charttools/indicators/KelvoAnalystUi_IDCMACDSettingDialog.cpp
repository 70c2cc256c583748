/*
 * Hands two colour fields and three spin boxes to the shared blob helpers, so this class holds no
 * streaming code of its own, only the order of the fields.
 */
#include "KelvoAnalystUi_IDCMACDSettingDialog.h"

#include "ui_KelvoAnalystUi_IDCMACDSettingDialog.h"

#include "IndicantBlobFields.h"

KelvoAnalystLua_IndicantConfigDialog* KelvoAnalystUi_IDCMACDSettingDialog::Agent::create()
{
    return new KelvoAnalystUi_IDCMACDSettingDialog;
}

KelvoAnalystUi_IDCMACDSettingDialog::KelvoAnalystUi_IDCMACDSettingDialog(QWidget* parent, Qt::WindowFlags flags)
    : KelvoAnalystLua_IndicantConfigDialog(parent, flags)
    , ui(new Ui::KelvoAnalystUi_IDCMACDSettingDialog)
{
    ui->setupUi(this);
}

KelvoAnalystUi_IDCMACDSettingDialog::~KelvoAnalystUi_IDCMACDSettingDialog() = default;

void KelvoAnalystUi_IDCMACDSettingDialog::readParams(QDataStream& in)
{
    IndicantBlobFields::readColoursThenPeriods(in, {ui->c1, ui->c2}, {ui->sp1, ui->sp2, ui->sp3});
}

void KelvoAnalystUi_IDCMACDSettingDialog::writeParams(QDataStream& out) const
{
    // Must list the controls as readParams does: with sp1 and sp2 exchanged in one of them only, a
    // saved blob would come back with those two periods swapped.
    IndicantBlobFields::writeColoursThenPeriods(out, {ui->c1, ui->c2}, {ui->sp1, ui->sp2, ui->sp3});
}
