#pragma once

#include "Tovi_HttpDownload.h"

// While it lives, the downloads made have this deadline (Tovi_HttpDownload's
// default); the usual one is back when it goes. Header only: only tests that
// link the network library include it.
class KelvoTest_DownloadDeadline
{
public:
    explicit KelvoTest_DownloadDeadline(int ms)
        : m_usual(Tovi_HttpDownload::defaultDeadline())
    {
        Tovi_HttpDownload::setDefaultDeadline(ms);
    }
    ~KelvoTest_DownloadDeadline() { Tovi_HttpDownload::setDefaultDeadline(m_usual); }

    KelvoTest_DownloadDeadline(const KelvoTest_DownloadDeadline&) = delete;
    KelvoTest_DownloadDeadline& operator=(const KelvoTest_DownloadDeadline&) = delete;

private:
    const int m_usual;
};
