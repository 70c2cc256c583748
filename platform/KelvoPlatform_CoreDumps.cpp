#include "KelvoPlatform_CoreDumps.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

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
    // Where fs.suid_dumpable is 2 the kernel still dumps a non-dumpable
    // process (for root to read), unless its core size limit is 0.
    struct rlimit core = {};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        if (setrlimit(RLIMIT_CORE, &core) != 0)
            qCWarning(lcPlatform) << "core size limit stays:" << std::strerror(errno);
    }
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        qCWarning(lcPlatform) << "core dumps stay possible:" << std::strerror(errno);
}

} // namespace KelvoPlatform_CoreDumps
