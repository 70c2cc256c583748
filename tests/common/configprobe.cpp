// Prints the flag set read from the Configs.xml named by the first argument,
// with the process's own argument list in effect.
#include "KelvoAnalyst_ConfigHelper.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    KelvoAnalyst_ConfigHelper config(QString::fromLocal8Bit(argv[1]));
    std::printf("%x\n", config.flags);
    return 0;
}
