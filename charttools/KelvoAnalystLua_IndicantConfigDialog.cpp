/*
 * A dialog base whose default slot streams the helper's scratch blob, in Qt 4.6 format, into
 * readParams, so the blob must hold the parameters in readParams' order.
 */
#include "KelvoAnalystLua_IndicantConfigDialog.h"

#include "KelvoAnalystLua_IndicantConfigHelper.h"

#include <QDataStream>

KelvoAnalystLua_IndicantConfigDialog::KelvoAnalystLua_IndicantConfigDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

void KelvoAnalystLua_IndicantConfigDialog::slot_SetDefault()
{
    QDataStream in(KelvoAnalystLua_IndicantConfigHelper::scratchBlob());
    in.setVersion(QDataStream::Qt_4_6);
    readParams(in);
}
