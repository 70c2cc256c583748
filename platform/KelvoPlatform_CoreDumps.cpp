#include "KelvoPlatform_CoreDumps.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace KelvoPlatform_CoreDumps {

bool allowed()
{
#ifdef KELVO_CORE_DUMPS
    return true;
#else
    return false;
#endif
}

void applyBuildChoice()
{
    if (allowed())
        return;
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        qCWarning(lcPlatform) << "core dumps stay possible:" << std::strerror(errno);
}

} // namespace KelvoPlatform_CoreDumps
