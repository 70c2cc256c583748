#pragma once

#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_ScriptSandbox.h"
#include "KelvoTest_WaitFor.h"
#include "LuaWidgetFunctions.h"

#include <QtTest>

#include <memory>

// A script host in a sandbox folder for the widget tests, with a Lua log:
// note(...) appends one entry of its arguments (a value object as "x,y" or
// "x,y,w,h"), logged() returns the entries joined by ";" and empties the
// log. probe(class) gives a class a callback for each of the widget events
// but "onPaint" that notes the callback's name and arguments.
class WidgetScript
{
public:
    WidgetScript()
        : m_sandbox(new KelvoTest_ScriptSandbox(QStringLiteral(KELVO_SCRIPT_FIXTURE)))
    {
        if (!m_sandbox->isValid())
            return;
        m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
        m_ready = run(kPrelude).isEmpty();
    }

    ~WidgetScript()
    {
        m_host.reset();
        m_sandbox.reset();
    }

    bool isReady() const { return m_ready; }
    lua_State* L() const { return m_host->interpreter(); }
    KelvoAnalystLua_ScriptHost* host() const { return m_host.get(); }
    // Deletes the host, as at shutdown.
    void closeHost() { m_host.reset(); }

    QByteArray run(const QString& code) const { return KelvoTest_Lua::run(L(), code); }
    QByteArray value(const QString& expression) const { return KelvoTest_Lua::valueText(L(), expression); }
    QByteArray logged() const { return value(QStringLiteral("logged()")); }

    // The widget of the script widget table that the global `name` holds.
    QWidget* widget(const char* name) const
    {
        lua_getglobal(L(), name);
        QWidget* widget = LuaWidgetFunctions::toWidget(L(), -1);
        lua_pop(L(), 1);
        return widget;
    }

    // Waits until the window of `widget` is shown and active, and paints
    // what is still due: activation repaints too (the palette differs
    // between active and inactive), so only then do the paints counted
    // next come from what a test does.
    static bool settlePaints(QWidget* widget)
    {
        QWidget* window = widget->window();
        if (!QTest::qWaitForWindowExposed(window, kKelvoTestPatienceMs)
            || !QTest::qWaitForWindowActive(window, kKelvoTestPatienceMs))
            return false;
        window->repaint();
        QCoreApplication::sendPostedEvents();
        return true;
    }

    KelvoAnalystLua_WidgetObject* object(const char* name) const
    {
        lua_getglobal(L(), name);
        KelvoAnalystLua_WidgetObject* object = LuaWidgetFunctions::toWidgetObject(L(), -1);
        lua_pop(L(), 1);
        return object;
    }

private:
    static constexpr const char* kPrelude = R"lua(
log = {}
local function show(v)
  if type(v) == 'table' and rawget(v, 1) ~= nil then
    local parts = {}
    for i = 1, 4 do
      if rawget(v, i) == nil then break end
      parts[#parts + 1] = tostring(rawget(v, i))
    end
    return table.concat(parts, ',')
  end
  return tostring(v)
end
function note(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
  log[#log + 1] = table.concat(parts, ' ')
end
function logged()
  local text = table.concat(log, ';')
  log = {}
  return text
end
function class(meta)
  local c = setmetatable({}, {__index = meta})
  c.__index = c
  return c
end
local events = {'onResize', 'onMouseMove', 'onMousePress', 'onMouseRelease', 'onKeyPress',
  'onKeyRelease', 'onContextMenu', 'onClose', 'onShow', 'onHide', 'onEnter', 'onLeave',
  'onActivateChange', 'onFocusIn', 'onFocusOut', 'onMouseButtonDblClick', 'onToolTip',
  'onTimer', 'onWheel'}
function probe(c)
  for _, name in ipairs(events) do
    c[name] = function(self, ...) note(name, ...) end
  end
  return c
end
Widget = class(_G['widget.meta'])
Label = class(_G['lab.meta'])
Button = class(_G['btn.meta'])
ScrollBar = class(_G['scrb.meta'])
Spinner = class(_G['pi.meta'])
Chart = class(_G['gw.meta'])
Palette = class(_G['aa.meta'])
function make(c, parent, hidden)
  return c.new(setmetatable({}, c), parent, hidden)
end
)lua";

    std::unique_ptr<KelvoTest_ScriptSandbox> m_sandbox;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
    bool m_ready = false;
};
