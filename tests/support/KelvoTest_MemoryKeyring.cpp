#include "KelvoTest_MemoryKeyring.h"

KelvoTest_MemoryKeyring::KelvoTest_MemoryKeyring()
{
    install(this);
}

KelvoTest_MemoryKeyring::~KelvoTest_MemoryKeyring()
{
    install(nullptr);
}

bool KelvoTest_MemoryKeyring::store(const QString& pinyin, const QString& user, const QString& password)
{
    if (!m_available)
        return false;
    secrets.insert(Key(pinyin, user), password);
    return true;
}

QString KelvoTest_MemoryKeyring::find(const QString& pinyin, const QString& user)
{
    return m_available ? secrets.value(Key(pinyin, user)) : QString();
}

bool KelvoTest_MemoryKeyring::remove(const QString& pinyin, const QString& user)
{
    if (!m_available)
        return false;
    secrets.remove(Key(pinyin, user));
    return true;
}
