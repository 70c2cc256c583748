#include "KelvoPlatform_CoreDumps.h"

#include <QtTest>
#include <sys/prctl.h>
#include <sys/resource.h>

// Whether the process may leave a core dump, as the kernel has it.
class tst_CoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void onlyADebugBuildLeavesCoreDumps();
};

void tst_CoreDumps::onlyADebugBuildLeavesCoreDumps()
{
    // A process starts dumpable, here with core files as large as they may
    // be (a shell's user may allow them).
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    struct rlimit core = {};
    QCOMPARE(getrlimit(RLIMIT_CORE, &core), 0);
    if (core.rlim_max == 0)
        core.rlim_max = RLIM_INFINITY;
    core.rlim_cur = core.rlim_max;
    if (setrlimit(RLIMIT_CORE, &core) != 0)
        QSKIP("core files are not allowed to this test");

    KelvoPlatform_CoreDumps::applyBuildChoice();
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), KELVO_TEST_DEBUG_BUILD ? 1 : 0);
    // Where the kernel dumps non-dumpable processes for root, the limit
    // still keeps the core unwritten; programs started later may raise it.
    struct rlimit after = {};
    QCOMPARE(getrlimit(RLIMIT_CORE, &after), 0);
    QCOMPARE(after.rlim_cur, KELVO_TEST_DEBUG_BUILD ? core.rlim_max : rlim_t(0));
    QCOMPARE(after.rlim_max, core.rlim_max);
    QCOMPARE(KelvoPlatform_CoreDumps::allowed(), bool(KELVO_TEST_DEBUG_BUILD));
}

QTEST_GUILESS_MAIN(tst_CoreDumps)
#include "tst_CoreDumps.moc"
