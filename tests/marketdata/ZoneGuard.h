#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets TZ for its lifetime, as a user's zone would be, and puts back what
// was there, set or not.
class ZoneGuard
{
public:
    explicit ZoneGuard(const QByteArray& zone)
        : m_wasSet(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    ~ZoneGuard()
    {
        if (m_wasSet)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    Q_DISABLE_COPY(ZoneGuard)

    const bool m_wasSet;
    const QByteArray m_previous;
};
