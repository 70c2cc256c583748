#pragma once

#include "ToviNetworkHelperExport.h"
#include "Tovi_HttpInterface.h"

// The library's blocking GET (http only). It gives up, returning an empty
// array, when the stop flag becomes true (checked every 50 ms from another
// thread), after the time-out (15 s by default, for the whole call), on a
// status outside 2xx, on a body cut short, or on a body past the size limit
// (64 MiB by default).
class TOVI_EXPORT Tovi_Http : public Tovi_HttpInterface
{
public:
    explicit Tovi_Http(bool* stopFlag = nullptr);

    void setTimeout(int ms) { m_timeout = ms; }
    void setMaxBody(quint64 bytes) { m_maxBody = bytes; }

    QByteArray getHttpResult(const QString& url) override;

private:
    const bool* m_stopFlag;
    int m_timeout = 15000;
    quint64 m_maxBody = 64 * 1024 * 1024;
};
