#include "KelvoAnalystUi_LuaWidget.h"

#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "LuaCall.h"
#include "LuaWidgetFunctions.h"

#include <QHBoxLayout>

KelvoAnalystUi_LuaWidget::KelvoAnalystUi_LuaWidget(const QByteArray& path, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The script makes the content without a parent: kept off the screen
    // until the layout takes it, it never flashes up as a window of its own.
    KelvoAnalystLua_WidgetObject::holdTopLevels();
    if (QWidget* content = luaWidget(path))
        layout->addWidget(content, 0);
    KelvoAnalystLua_WidgetObject::releaseTopLevels();
}

KelvoAnalystUi_LuaWidget::~KelvoAnalystUi_LuaWidget()
{
    // The script sees "onClose" here, also when the page goes with a window
    // being destroyed; the content then goes with the page as its child, and
    // the script sees "onEnd".
    if (m_luaObject && m_luaObject->widget())
        m_luaObject->closeForOwner();
    // QWidget's destructor deletes the content when this page is a plain
    // QWidget already: its end must not reach this class's slot then.
    if (m_luaObject && m_luaObject->widget())
        disconnect(m_luaObject->widget(), &QObject::destroyed, this,
                   &KelvoAnalystUi_LuaWidget::slot_MainWindowDestroyed);
}

QWidget* KelvoAnalystUi_LuaWidget::luaWidget(const QByteArray& path)
{
    if (m_built)
        return m_luaObject ? m_luaObject->widget() : nullptr;
    m_built = true;
    lua_State* L = lua();
    if (!L)
        return nullptr;
    const int top = lua_gettop(L);
    if (LuaCall::callLuaPath(L, path.constData(), 0, 1))
        m_luaObject = LuaWidgetFunctions::toWidgetObject(L, -1);
    lua_settop(L, top);
    if (!m_luaObject || !m_luaObject->widget()) {
        m_luaObject = nullptr;
        return nullptr;
    }
    QWidget* content = m_luaObject->widget();
    connect(content, &QObject::destroyed, this, &KelvoAnalystUi_LuaWidget::slot_MainWindowDestroyed);
    content->resize(800, 600);
    return content;
}

void KelvoAnalystUi_LuaWidget::slot_MainWindowDestroyed()
{
    m_luaObject = nullptr;
}

bool KelvoAnalystUi_LuaWidget::pushMethod(const char* name)
{
    if (!m_luaObject || !m_luaObject->interpreter())
        return false;
    return m_luaObject->pushMethod(QString::fromLatin1(name));
}

bool KelvoAnalystUi_LuaWidget::callMethod(int nargs, int nresults)
{
    return m_luaObject && m_luaObject->callMethod(nargs, nresults);
}

lua_State* KelvoAnalystUi_LuaWidget::lua()
{
    const KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    return host ? host->interpreter() : nullptr;
}
