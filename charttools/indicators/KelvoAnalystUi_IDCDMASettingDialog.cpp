/*
 * Lets the shared blob helpers stream the values of two colour fields and three spin boxes, listed
 * in the same order for reading and writing.
 */
#include "KelvoAnalystUi_IDCDMASettingDialog.h"

#include "ui_KelvoAnalystUi_IDCDMASettingDialog.h"

#include "IndicantBlobFields.h"

KelvoAnalystLua_IndicantConfigDialog* KelvoAnalystUi_IDCDMASettingDialog::Agent::create()
{
    return new KelvoAnalystUi_IDCDMASettingDialog;
}

KelvoAnalystUi_IDCDMASettingDialog::KelvoAnalystUi_IDCDMASettingDialog(QWidget* parent, Qt::WindowFlags flags)
    : KelvoAnalystLua_IndicantConfigDialog(parent, flags)
    , ui(new Ui::KelvoAnalystUi_IDCDMASettingDialog)
{
    ui->setupUi(this);
}

// Defaulted here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
KelvoAnalystUi_IDCDMASettingDialog::~KelvoAnalystUi_IDCDMASettingDialog() = default;

void KelvoAnalystUi_IDCDMASettingDialog::readParams(QDataStream& in)
{
    // The colours take 2 x 11 bytes, so sp1 starts at byte 22, sp2 at 30 and sp3 at 38.
    IndicantBlobFields::readColoursThenPeriods(in, {ui->c1, ui->c2}, {ui->sp1, ui->sp2, ui->sp3});
}

void KelvoAnalystUi_IDCDMASettingDialog::writeParams(QDataStream& out) const
{
    IndicantBlobFields::writeColoursThenPeriods(out, {ui->c1, ui->c2}, {ui->sp1, ui->sp2, ui->sp3});
}
