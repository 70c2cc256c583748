#pragma once

#include <QString>
#include <QStringList>

// The process arguments that change what the trading plug-in sends. They are
// read at every call, so a switch takes effect for the next request built.
class TradeArguments
{
public:
    // Sends the parameter text of a request as it is, without the para transform.
    static const QString kPlainPara;
    // Sends the login password as typed instead of its digest.
    static const QString kPlainPassword;

    // True when one argument equals `argument` whole, case included.
    static bool contains(const QString& argument);

    // Makes contains() read `arguments` instead of the process arguments;
    // nullptr goes back to the process arguments. The list must outlive its use.
    static void setSource(const QStringList* arguments);
};
