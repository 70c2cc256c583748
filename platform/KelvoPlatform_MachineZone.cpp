/*
 * Saves TZ in one process-wide record and later writes it into a copy of the environment, leaving
 * the process's own TZ alone.
 */
#include "KelvoPlatform_MachineZone.h"

#include <QByteArray>

namespace {

struct Remembered
{
    bool kept = false;
    bool present = false;
    QString value;
};

Remembered& remembered()
{
    static Remembered zone;
    return zone;
}

} // namespace

void KelvoPlatform_MachineZone::remember()
{
    Remembered& zone = remembered();
    zone.kept = true;
    zone.present = qEnvironmentVariableIsSet("TZ");
    zone.value = qEnvironmentVariable("TZ");
}

QProcessEnvironment KelvoPlatform_MachineZone::forChildren()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const Remembered& zone = remembered();
    if (!zone.kept)
        return environment;
    // An unset TZ is not the same as an empty one, so absence is restored by removing the
    // variable.
    if (zone.present)
        environment.insert(QStringLiteral("TZ"), zone.value);
    else
        environment.remove(QStringLiteral("TZ"));
    return environment;
}
