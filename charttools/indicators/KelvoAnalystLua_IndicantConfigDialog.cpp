/*
 * Runs a setting dialog modally and leaves the blob layout to the subclass's readParams and
 * writeParams.
 */
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include "KelvoAnalystLua_IndicantConfigHelper.h"

#include <QDataStream>

KelvoAnalystLua_IndicantConfigDialog::KelvoAnalystLua_IndicantConfigDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

bool KelvoAnalystLua_IndicantConfigDialog::execAndWrite(QDataStream& out)
{
    if (exec() != QDialog::Accepted)
        return false;
    writeParams(out);
    return true;
}

void KelvoAnalystLua_IndicantConfigDialog::slot_SetDefault()
{
    QDataStream in(KelvoAnalystLua_IndicantConfigHelper::scratchBlob());
    // The same version as startSetting sets, so readParams meets one encoding from either source.
    in.setVersion(QDataStream::Qt_4_6);
    readParams(in);
}
