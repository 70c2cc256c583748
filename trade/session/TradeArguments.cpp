/*
 * Looks up switches among the process arguments, or in a substitute list while one is set. Both
 * lookups compare whole arguments, and nothing is cached between calls.
 */
#include "TradeArguments.h"

#include <QCoreApplication>

namespace {

const QStringList* sSource = nullptr;

} // namespace

const QString TradeArguments::kPlainPara = QStringLiteral("-noen");
const QString TradeArguments::kPlainPassword = QStringLiteral("-clrtxt{~~##~~}..");

bool TradeArguments::contains(const QString& argument)
{
    // A set list replaces the process arguments entirely, even when it is empty.
    if (sSource)
        return sSource->contains(argument, Qt::CaseSensitive);
    // Without an application object there are no arguments to read.
    if (!QCoreApplication::instance())
        return false;
    return QCoreApplication::arguments().contains(argument, Qt::CaseSensitive);
}

void TradeArguments::setSource(const QStringList* arguments)
{
    // Only the pointer is kept, so later changes to the list show at the next lookup.
    sSource = arguments;
}
