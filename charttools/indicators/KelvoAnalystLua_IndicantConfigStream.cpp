/*
 * Ties a QDataStream over a byte array that lives elsewhere to a script handle. The constructor
 * registers the object, picks the blob by its key and opens the buffer directly on it, so what a
 * script writes lands in the blob with no copy to hand back.
 */
#include "KelvoAnalystLua_IndicantConfigStream.h"

#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "LuaKindRegistry.h"
#include "LuaObjectRegistry.h"

#include <QDataStream>

KelvoAnalystLua_IndicantConfigStream::KelvoAnalystLua_IndicantConfigStream(int key, bool readFlag)
    : m_luaRef(registerLuaObject(this))
{
    LuaKindRegistry<KelvoAnalystLua_IndicantConfigStream>::insert(m_luaRef, this);
    QByteArray* target = nullptr;
    if (key < 0)
        target = &KelvoAnalystLua_IndicantConfigHelper::scratchBlob();
    else if (KelvoAnalystLua_IndicantConfigHelper* store = KelvoAnalystLua_IndicantConfigHelper::instance())
        target = &store->blob(key);
    if (!target)
        return;
    m_buffer.setBuffer(target);
    m_buffer.open(readFlag ? QIODevice::ReadOnly : QIODevice::WriteOnly);
    m_stream = new QDataStream(&m_buffer);
    // Fixed, so blobs saved under one Qt version read back under another.
    m_stream->setVersion(QDataStream::Qt_4_6);
}

KelvoAnalystLua_IndicantConfigStream::~KelvoAnalystLua_IndicantConfigStream()
{
    delete m_stream;
    LuaKindRegistry<KelvoAnalystLua_IndicantConfigStream>::remove(m_luaRef, this);
    unregisterLuaObject(this);
}

bool KelvoAnalystLua_IndicantConfigStream::atEnd() const
{
    return !m_stream || m_stream->atEnd();
}

void KelvoAnalystLua_IndicantConfigStream::destroyAll()
{
    // A copy of the list, since each destructor takes its stream out of the registry.
    const QList<KelvoAnalystLua_IndicantConfigStream*> streams
        = LuaKindRegistry<KelvoAnalystLua_IndicantConfigStream>::all();
    qDeleteAll(streams);
}
