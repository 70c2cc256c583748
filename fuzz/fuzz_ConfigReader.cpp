// The configuration read from any file (the input as Configs.xml): the
// document is let go after reading, and the section flags say what the
// document holds.
#include "FuzzSupport.h"
#include "KelvoAnalyst_ConfigHelper.h"

#include <QTemporaryFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KelvoFuzz::ensureApplication();
    static QTemporaryFile* file = [] {
        auto made = new QTemporaryFile;
        FUZZ_CHECK(made->open());
        return made;
    }();
    file->resize(0);
    file->seek(0);
    file->write(reinterpret_cast<const char*>(data), qint64(size));
    file->flush();

    KelvoAnalyst_ConfigHelper config(file->fileName());
    FUZZ_CHECK(config.document.isNull());
    config.loadDocument();
    FUZZ_CHECK(config.testFlag(F_HAS_TRADE0) == !config.trade0Node().isNull());
    FUZZ_CHECK(config.testFlag(F_HAS_MESSAGESERVER) == !config.messageServerNode().isNull());
    FUZZ_CHECK(config.testFlag(F_HAS_FORUM) == !config.forumNode().isNull());
    FUZZ_CHECK(config.testFlag(F_HAS_INNER_WEBURL) == !config.innerWebUrl.isEmpty());
    config.releaseDocument();
    FUZZ_CHECK(config.trade0Node().isNull());
    return 0;
}
