#include "LuaContextMenu.h"

#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_GbkStyleSheet.h"
#include "LuaStack.h"
#include "LuaWidgetFunctions.h"
#include "_StyledAction.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include <memory>

namespace LuaContextMenu {

namespace {

// Deeper submenus are a broken (or cyclic) description.
const int kMaxDepth = 16;

enum EntryKind { SubmenuEntry = 0, ActionEntry = 1, SeparatorEntry = 2 };

// Protected: reads the colour of argument 1 into the QColor of argument 2
// (a light userdata); a script's value object may answer "r" through its
// __index, which may raise.
int readColorProtected(lua_State* L)
{
    auto* color = static_cast<QColor*>(lua_touserdata(L, 2));
    lua_pushboolean(L, LuaStack::readColor(L, 1, color));
    return 1;
}

QColor entryColor(lua_State* L, int entry)
{
    QColor color;
    lua_pushcfunction(L, readColorProtected);
    lua_rawgeti(L, entry, 4);
    lua_pushlightuserdata(L, &color);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK || !lua_toboolean(L, -1))
        color = QColor();
    lua_pop(L, 1);
    return color;
}

QString entryText(lua_State* L, int entry)
{
    lua_rawgeti(L, entry, 2);
    const QString result = LuaStack::toText(L, -1);
    lua_pop(L, 1);
    return result;
}

// The entry's [3] as an id; none when it is no number.
void setActionId(lua_State* L, int entry, QAction* action)
{
    lua_rawgeti(L, entry, 3);
    if (lua_type(L, -1) == LUA_TNUMBER)
        action->setData(LuaStack::truncated(lua_tonumber(L, -1)));
    lua_pop(L, 1);
}

void addColouredAction(lua_State* L, int entry, QMenu* menu, const QColor& color)
{
    auto* action = new QWidgetAction(menu);
    // The action deletes its default widget with it.
    auto* label = new QLabel;
    label->setFixedHeight(22);
    label->setIndent(9);
    label->setText(entryText(L, entry));
    label->setStyleSheet(
        QStringLiteral("color:rgb(%1,%2,%3);font:11pt;").arg(color.red()).arg(color.green()).arg(color.blue()));
    new _StyledAction(menu, label);
    action->setDefaultWidget(label);
    setActionId(L, entry, action);
    menu->addAction(action);
}

bool fill(lua_State* L, int index, QMenu* menu, int depth)
{
    if (depth > kMaxDepth) {
        lua_pushliteral(L, "context menu: submenus nested too deeply");
        return false;
    }
    lua_rawgeti(L, index, 3);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushliteral(L, "context menu: the entry list [3] is not a table");
        return false;
    }
    const int entries = lua_gettop(L);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, entries, i);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            return true;
        }
        const int entry = lua_gettop(L);
        lua_rawgeti(L, entry, 1);
        const int kind = lua_type(L, -1) == LUA_TNUMBER ? LuaStack::truncated(lua_tonumber(L, -1)) : SubmenuEntry;
        lua_pop(L, 1);
        if (kind == SubmenuEntry) {
            QMenu* submenu = menu->addMenu(entryText(L, entry));
            if (!fill(L, entry, submenu, depth + 1)) {
                // Only the message stays.
                lua_replace(L, entries);
                lua_settop(L, entries);
                return false;
            }
        } else if (kind == ActionEntry) {
            const QColor color = entryColor(L, entry);
            if (color.isValid())
                addColouredAction(L, entry, menu, color);
            else
                setActionId(L, entry, menu->addAction(entryText(L, entry)));
        } else if (kind == SeparatorEntry) {
            menu->addSeparator();
        }
        lua_pop(L, 1);
    }
}

} // namespace

bool fillMenuFromLua(lua_State* L, int index, QMenu* menu)
{
    return fill(L, lua_absindex(L, index), menu, 0);
}

int contextMenu(lua_State* L)
{
    // A modal menu inside a paint could let its nested event loop delete
    // the widget being painted.
    if (!LuaWidgetFunctions::toWidgetObject(L, 1) || KelvoAnalystLua_WidgetObject::isPainting())
        return 0;
    luaL_checktype(L, 2, LUA_TTABLE);
    luaL_checkstack(L, 4 * kMaxDepth + 16, "context menu");
    lua_settop(L, 2);
    int results = 0;
    bool broken = false;
    {
        std::unique_ptr<QMenu> menu(new QMenu);
        const QString styleSheet = gbkStyleSheet(QStringLiteral(":/res/menu.qss"));
        if (!styleSheet.isEmpty())
            menu->setStyleSheet(styleSheet);
        if (!fillMenuFromLua(L, 2, menu.get())) {
            broken = true;
        } else if (QAction* chosen = menu->exec(QCursor::pos())) {
            bool hasId = false;
            const int id = chosen->data().toInt(&hasId);
            if (hasId)
                lua_pushinteger(L, id);
            results = 1;
        }
    }
    // The message lies on top; the menu is gone by now.
    if (broken)
        return lua_error(L);
    return results;
}

} // namespace LuaContextMenu
