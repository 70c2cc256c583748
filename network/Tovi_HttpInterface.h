#pragma once

#include "ToviNetworkHelperExport.h"

#include <QByteArray>
#include <QString>

// A blocking HTTP GET in the calling thread: the body, or an empty array on
// any failure.
class TOVI_EXPORT Tovi_HttpInterface
{
public:
    virtual ~Tovi_HttpInterface();
    virtual QByteArray getHttpResult(const QString& url) = 0;
};
