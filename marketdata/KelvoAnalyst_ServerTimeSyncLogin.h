#pragma once

#include "KelvoAnalyst_ServerTimeSync.h"
#include "Singleton.h"

// The login clock, set from the login link's server-time message.
class KelvoAnalyst_ServerTimeSyncLogin : public KelvoAnalyst_ServerTimeSync,
                                         public Singleton<KelvoAnalyst_ServerTimeSyncLogin>
{
    Q_OBJECT

public:
    explicit KelvoAnalyst_ServerTimeSyncLogin(QObject* parent = nullptr);
};
