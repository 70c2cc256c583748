#pragma once

#include "KelvoAnalyst_ServerTimeSync.h"
#include "Singleton.h"

// The price clock, set from HK-stock quote data; on the plain quote path
// nothing sets it, so it reads local time.
class KelvoAnalyst_ServerTimeSyncPrice : public KelvoAnalyst_ServerTimeSync,
                                         public Singleton<KelvoAnalyst_ServerTimeSyncPrice>
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_ServerTimeSyncPrice(QObject* parent = nullptr);
};
