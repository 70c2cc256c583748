#pragma once

#include <QString>

// One trade server of the server list.
struct ServerEntry
{
    QString AcName; // the name shown for the server
    QString Ip;     // host name or address
    QString Port;   // decimal text
};
