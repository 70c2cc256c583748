#include "KelvoAnalyst_GraphInterface.h"

KelvoAnalyst_GraphInterface::KelvoAnalyst_GraphInterface(QObject* parent)
    : KelvoAnalyst_GraphLink(parent)
{
}

void KelvoAnalyst_GraphInterface::deliver(const QSharedPointer<tGraphData>& series)
{
    emit signal_GraphData(series);
}
