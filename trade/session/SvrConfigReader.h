#pragma once

#include "ServerEntry.h"

#include <QString>
#include <QVector>

class QIODevice;

// Reads the trade-server list ("SvrConfig.xml") and its version file. Every
// element named "Actual", at any depth, opens a server; the "AcName", "Ip"
// and "Port" elements up to the next "Actual" fill it. Reading stops at the
// first XML error and keeps what came before it.
class SvrConfigReader
{
public:
    struct List
    {
        QVector<ServerEntry> servers;
        // The whole document was read without an error.
        bool wellFormed = false;
    };

    static List readList(QIODevice& device);
    // The text of the first element named name (the list's "version", the
    // version file's "ConfigVersion" and "ConfigUrl"); empty when none.
    static QString firstElementText(QIODevice& device, const QString& name);
};
