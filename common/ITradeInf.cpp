/*
 * Holds the out-of-line constructor and destructor of the abstract plug-in interface.
 */
#include "ITradeInf.h"

ITradeInf::ITradeInf(QObject* parent)
    : QObject(parent)
{
}

ITradeInf::~ITradeInf() = default;
