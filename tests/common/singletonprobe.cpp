// Linked into two modules that both link the common sources; the test
// asks each for its own view of the configuration's singleton pointer, and
// for the configuration and flags a library reads.
#include "KelvoAnalyst_ConfigHelper.h"

extern "C" {

Q_DECL_EXPORT void* probeInstance()
{
    return Singleton<KelvoAnalyst_ConfigHelper>::instance();
}

Q_DECL_EXPORT void* probeConfig()
{
    return KelvoAnalyst_ConfigHelper::instance();
}

Q_DECL_EXPORT bool probeFlagSet(unsigned int mask)
{
    return KelvoAnalyst_ConfigHelper::flagSet(mask);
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
