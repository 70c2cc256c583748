#include "KelvoPlatform_CoreDumps.h"

#include <QtTest>
#include <sys/prctl.h>

// Whether the process may leave a core dump, as the kernel has it.
class tst_CoreDumps : public QObject
{
    Q_OBJECT

private slots:
    void onlyADebugBuildLeavesCoreDumps();
};

void tst_CoreDumps::onlyADebugBuildLeavesCoreDumps()
{
    // A process starts dumpable.
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
    KelvoPlatform_CoreDumps::applyBuildChoice();
    QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), KELVO_TEST_DEBUG_BUILD ? 1 : 0);
    QCOMPARE(KelvoPlatform_CoreDumps::allowed(), bool(KELVO_TEST_DEBUG_BUILD));
}

QTEST_GUILESS_MAIN(tst_CoreDumps)
#include "tst_CoreDumps.moc"
