/*
 * Points XDG_DATA_HOME at a temporary folder for the object's lifetime and creates the published
 * DirBase folder.
 */
#include "KelvoTest_DataHome.h"

#include "DirBase.h"

#include <QDir>

KelvoTest_DataHome::KelvoTest_DataHome(const QString& pinyin)
    : m_previous(qgetenv("XDG_DATA_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    DirBase::publish(pinyin);
    QDir().mkpath(DirBase::path());
}

KelvoTest_DataHome::~KelvoTest_DataHome()
{
    // An unset variable and an empty one differ, so a variable that was unset is removed again.
    if (m_hadPrevious)
        qputenv("XDG_DATA_HOME", m_previous);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString KelvoTest_DataHome::dirBase() const
{
    return DirBase::path();
}
