/*
 * Ties a script's pixmap to its handle in two registries and to at most one open painter, which is
 * closed before the image goes.
 */
#include "KelvoAnalystLua_Pixmap.h"

#include "LuaKindRegistry.h"
#include "LuaObjectRegistry.h"
#include "LuaPainterFunctions.h"

#include <QPainter>

KelvoAnalystLua_Pixmap::KelvoAnalystLua_Pixmap(const QPixmap& pixmap)
    : m_handle(registerLuaObject(this))
    , m_pixmap(pixmap)
{
    LuaKindRegistry<KelvoAnalystLua_Pixmap>::insert(m_handle, this);
}

KelvoAnalystLua_Pixmap::~KelvoAnalystLua_Pixmap()
{
    // Must come first: a QPainter has to end before the pixmap it paints on is destroyed.
    endPaint();
    LuaKindRegistry<KelvoAnalystLua_Pixmap>::remove(m_handle, this);
    unregisterLuaObject(this);
}

QPainter* KelvoAnalystLua_Pixmap::startPaint()
{
    if (m_painter || m_pixmap.isNull())
        return nullptr;
    m_painter = new QPainter(&m_pixmap);
    return m_painter;
}

void KelvoAnalystLua_Pixmap::endPaint()
{
    if (!m_painter)
        return;
    LuaPainterFunctions::endPainter(m_painter);
    delete m_painter;
    m_painter = nullptr;
}

void KelvoAnalystLua_Pixmap::destroyAll()
{
    // Works from its own list, since each destructor removes its entry from the registry.
    const QList<KelvoAnalystLua_Pixmap*> pixmaps = LuaKindRegistry<KelvoAnalystLua_Pixmap>::all();
    qDeleteAll(pixmaps);
}
