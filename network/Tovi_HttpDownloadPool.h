#pragma once

#include "ToviNetworkHelperExport.h"

#include <QObject>

class Tovi_HttpDownload;

// Hands out download objects with session numbers unique within the pool
// (from 1) and owns them: a download deletes itself (deleteLater) once it
// has emitted done or, abandoned, once its worker has ended, so keep no
// pointer to it past done. Destroying the pool abandons what still runs.
class TOVI_EXPORT Tovi_HttpDownloadPool : public QObject
{
    Q_OBJECT

public:
    explicit Tovi_HttpDownloadPool(QObject* parent = nullptr);
    ~Tovi_HttpDownloadPool() override;

    Tovi_HttpDownload* newHttp();
    // Abandons one download of this pool; pointers the pool does not hold
    // (any more) are ignored.
    void setExitFlag(Tovi_HttpDownload* download);
    // Abandons the download of this session number, when the pool still
    // holds it.
    void setSessionExitFlag(int session);
    void setAllExitFlag();

private:
    int m_lastSession = 0;
};
