// Linked into two modules that both link the common sources; the test
// asks each for its own view of the configuration's singleton pointer.
#include "KelvoAnalyst_ConfigHelper.h"

extern "C" {

Q_DECL_EXPORT void* probeInstance()
{
    return KelvoAnalyst_ConfigHelper::instance();
}

Q_DECL_EXPORT void* probeCreate(const char* path)
{
    return new KelvoAnalyst_ConfigHelper(QString::fromLocal8Bit(path));
}

Q_DECL_EXPORT void probeDestroy(void* config)
{
    delete static_cast<KelvoAnalyst_ConfigHelper*>(config);
}
}
