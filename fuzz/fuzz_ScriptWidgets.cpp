// Scripts generated from the input drive the widget and control tables as a
// hostile script could: widgets of the seven kinds made under any parent,
// every function of every kind called on any value with arguments of every
// type, callbacks that act again from inside the events they answer, the
// "__ref" and "__children" fields overwritten, and the widgets sent events
// (resize, mouse, keys, wheel, menus, tool tips, timers, paints, closes).
// Each step is one byte choosing what follows. Properties: no step crashes
// or leaves values on the interpreter's stack; a table the bindings take for
// a widget is the very table registered for it, with a living widget; the
// dispatcher gets only the functions and parameters the control table
// sends; and closing every script widget leaves none and no menu behind.
#include "BarPeriods.h"
#include "FuzzMarket.h"
#include "FuzzSupport.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoTest_DispatcherDouble.h"
#include "LuaControlFunctions.h"
#include "LuaWidgetFunctions.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = 8;
constexpr int kMostSteps = 96;
// Callbacks may act once more from inside, no deeper.
constexpr int kMostDepth = 2;

class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_at >= m_size; }
    // The next byte, 0 once the input is used up.
    int next() { return m_at < m_size ? m_data[m_at++] : 0; }
    int below(int count) { return next() % count; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

const char* const kKinds[] = {"widget.meta", "lab.meta", "btn.meta", "scrb.meta", "pi.meta", "gw.meta", "aa.meta"};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);

const char* const kEvents[] = {"onCreate", "onEnd", "onPaint", "onResize", "onMouseMove", "onMousePress",
                               "onMouseRelease", "onKeyPress", "onKeyRelease", "onContextMenu", "onClose", "onShow",
                               "onHide", "onEnter", "onLeave", "onActivateChange", "onFocusIn", "onFocusOut",
                               "onMouseButtonDblClick", "onToolTip", "onTimer", "onWheel"};

// Values of every type a script can pass, edge numbers and GBK text (a
// trail byte 0x5C) among them.
const char* const kValues[] = {
    "nil", "true", "false", "0", "1", "-1", "2", "3", "7", "0.5", "1e300", "-1e300", "0/0", "1/0", "-1/0",
    "2147483647", "2147483648", "-2147483649", "4294967296", "''", "'x'", "'\\172\\92\\92'", "'a\\0b'",
    "string.rep('w', 4096)", "{}", "{1, 2, 3, 4}", "{-5, -5, 1e9, 1e9}", "{0/0, 1/0, 3, 4}",
    "Rect.new({1, 2, 30, 40})", "Point.new({3, 4})", "Size.new({50, 60})", "Color.new({1, 2, 3})",
    "{0, 'menu', {{1, 'one', 1}, {2}, {0, 'sub', {{1, 'two', 2, Color.new({9, 9, 9})}}}}}",
    "{0, 'bad', {{0, 'sub', 5}}}", "datapool[7]", "datapool[7].merps[1]", "datapool[7].merps[2]", "print",
    "coroutine.create(print)", "setmetatable({}, {__index = function() error('index') end})",
    "setmetatable({}, {__index = function() return 1 end})"};
constexpr int kValueCount = int(sizeof kValues / sizeof kValues[0]);

// A table's function of `meta`, by name, for the calls.
struct Function
{
    std::string meta;
    std::string name;
};

// Functions that change the user's files or open a dialog on them stay out.
bool leftOut(const char* name)
{
    return std::strcmp(name, "__indicantsetting") == 0 || std::strcmp(name, "__savemoremerpconfigs") == 0;
}

std::vector<Function> allFunctions()
{
    const luaL_Reg* (*lists[])() = {LuaWidgetFunctions::widgetFunctions,  LuaWidgetFunctions::labelFunctions,
                                     LuaWidgetFunctions::buttonFunctions,  LuaWidgetFunctions::scrollBarFunctions,
                                     LuaWidgetFunctions::spinnerFunctions, LuaWidgetFunctions::graphFunctions,
                                     LuaWidgetFunctions::paletteFunctions, LuaControlFunctions::functions};
    std::vector<Function> all;
    for (int i = 0; i < int(sizeof lists / sizeof lists[0]); ++i) {
        const char* meta = i < kKindCount ? kKinds[i] : LuaControlFunctions::kMetatable;
        for (const luaL_Reg* entry = lists[i](); entry->name; ++entry) {
            if (std::strcmp(entry->name, "new") != 0 && !leftOut(entry->name))
                all.push_back({meta, entry->name});
        }
    }
    return all;
}

const std::vector<Function>& functions()
{
    static const std::vector<Function> list = allFunctions();
    return list;
}

// Builds the text of one statement from the input.
class Generator
{
public:
    explicit Generator(Input& input)
        : m_in(input)
    {
    }

    std::string statement(int depth)
    {
        switch (m_in.below(depth < kMostDepth ? 9 : 8)) {
        case 0:
        case 1:
            return call(depth);
        case 2:
        case 3:
            return create(depth);
        case 4:
            // The slot's table may be the last one left: collected.
            return "W[" + slot() + "] = " + value(depth) + " collectgarbage()";
        case 5:
            return guarded(widget(depth), std::string(m_in.below(2) ? "__ref" : "__children"), value(depth));
        case 6:
        case 7:
            return callTo(depth);
        default:
            return callback(depth);
        }
    }

private:
    std::string slot() { return std::to_string(1 + m_in.below(kSlots)); }

    // A widget of the slots, or the callback's own.
    std::string widget(int depth) { return depth > 0 && m_in.below(3) == 0 ? "self" : "W[" + slot() + "]"; }

    std::string value(int depth)
    {
        if (m_in.below(4) == 0)
            return widget(depth);
        return kValues[m_in.below(kValueCount)];
    }

    std::string call(int depth)
    {
        const Function& f = functions()[size_t(m_in.below(int(functions().size())))];
        std::string text = "_G['" + f.meta + "']." + f.name + "(";
        // The control table's functions take no self.
        const bool control = f.meta == LuaControlFunctions::kMetatable;
        const int count = m_in.below(4);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += ", ";
            text += i == 0 && !control && m_in.below(4) != 0 ? widget(depth) : value(depth);
        }
        return text + ")";
    }

    std::string create(int depth)
    {
        const std::string kind = "K[" + std::to_string(1 + m_in.below(kKindCount)) + "]";
        const int form = m_in.below(4);
        const std::string object = form == 0 ? value(depth) : "setmetatable({}, " + kind + ")";
        const std::string parent = m_in.below(3) == 0 ? value(depth) : widget(depth);
        const std::string hidden = m_in.below(2) ? "true" : "nil";
        return "W[" + slot() + "] = " + kind + ".new(" + object + ", " + parent + ", " + hidden + ")";
    }

    // A method call through the widget's own table (its class and kind).
    std::string callTo(int depth)
    {
        const Function& f = functions()[size_t(m_in.below(int(functions().size())))];
        const std::string target = widget(depth);
        return "if type(" + target + ") == 'table' then " + target + ":" + f.name + "(" + value(depth) + ", "
            + value(depth) + ") end";
    }

    std::string callback(int depth)
    {
        const char* event = kEvents[m_in.below(int(sizeof kEvents / sizeof kEvents[0]))];
        // On the kind's class (so every widget of it, onCreate included)
        // or on one widget.
        const std::string target
            = m_in.below(2) ? "K[" + std::to_string(1 + m_in.below(kKindCount)) + "]" : widget(depth);
        std::string body = statement(depth + 1);
        const int result = m_in.below(3);
        if (result == 1)
            body += " return true";
        else if (result == 2)
            body += " return " + value(depth + 1);
        return guarded(target, event, "function(self, ...) " + body + " end");
    }

    static std::string guarded(const std::string& target, const std::string& field, const std::string& value)
    {
        return "if type(" + target + ") == 'table' then rawset(" + target + ", '" + field + "', " + value + ") end";
    }

    Input& m_in;
};

// The slots W and a class K[i] per kind. An input makes at most 300
// widgets: a callback that makes one at every paint of a window it made
// would go on for as long as the run, slower and slower, no deeper.
const char* const kPrelude = R"lua(
W = {}
K = {}
local made = 0
for i, name in ipairs({'widget.meta', 'lab.meta', 'btn.meta', 'scrb.meta', 'pi.meta', 'gw.meta', 'aa.meta'}) do
  local meta = _G[name]
  local class = setmetatable({}, {__index = meta})
  class.__index = class
  function class.new(...)
    made = made + 1
    if made > 300 then error('enough widgets') end
    return meta.new(...)
  end
  K[i] = class
end
)lua";

lua_State* interpreter()
{
    return KelvoAnalystLua_ScriptHost::instance()->interpreter();
}

// Runs one chunk in protected mode on an empty stack; what it raises is
// dropped. Nothing else is left behind, whatever the callbacks it set off
// did.
void runChunk(const std::string& text)
{
    lua_State* L = interpreter();
    FUZZ_CHECK(luaL_loadbuffer(L, text.data(), text.size(), "=fuzz") == LUA_OK);
    const bool ran = lua_pcall(L, 0, 0, 0) == LUA_OK;
    FUZZ_CHECK(lua_gettop(L) == (ran ? 0 : 1));
    lua_settop(L, 0);
}

// The widget of slot `index`, or null.
QWidget* slotWidget(int index)
{
    lua_State* L = interpreter();
    lua_getglobal(L, "W");
    if (!lua_istable(L, -1)) {
        lua_settop(L, 0);
        return nullptr;
    }
    lua_rawgeti(L, -1, index);
    QWidget* widget = LuaWidgetFunctions::toWidget(L, -1);
    lua_settop(L, 0);
    return widget;
}

// Every slot the bindings take for a widget holds the very table
// registered for a living widget.
void checkSlots()
{
    lua_State* L = interpreter();
    lua_getglobal(L, "W");
    if (!lua_istable(L, -1)) {
        lua_settop(L, 0);
        return;
    }
    for (int i = 1; i <= kSlots; ++i) {
        lua_rawgeti(L, 1, i);
        if (KelvoAnalystLua_WidgetObject* object = LuaWidgetFunctions::toWidgetObject(L, -1)) {
            FUZZ_CHECK(object->widget() != nullptr);
            FUZZ_CHECK(KelvoAnalystLua_WidgetObject::find(object->luaRef()) == object);
            lua_rawgeti(L, LUA_REGISTRYINDEX, object->luaRef());
            FUZZ_CHECK(lua_rawequal(L, -1, -2));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
}

void sendTo(QWidget* widget, QEvent* event)
{
    QCoreApplication::sendEvent(widget, event);
}

// Runs what is queued, closed widgets' deletions included.
void runQueued()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void deliverEvent(Input& in)
{
    QWidget* widget = slotWidget(1 + in.below(kSlots));
    const int kind = in.below(14);
    const QPoint at(in.next() - 16, in.next() - 16);
    if (!widget) {
        if (kind == 13)
            runQueued();
        return;
    }
    switch (kind) {
    case 0:
        widget->resize(in.next() * 8, in.next() * 4);
        break;
    case 1:
    case 2:
    case 3: {
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                      QEvent::MouseButtonDblClick};
        QMouseEvent event(types[kind - 1], at, widget->mapToGlobal(at), in.below(2) ? Qt::LeftButton : Qt::RightButton,
                          Qt::LeftButton, Qt::KeyboardModifiers(in.below(2) ? Qt::ShiftModifier : Qt::NoModifier));
        sendTo(widget, &event);
        break;
    }
    case 4: {
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        sendTo(widget, &event);
        break;
    }
    case 5: {
        QKeyEvent event(in.below(2) ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Escape + in.below(64),
                        Qt::NoModifier, QString(), in.below(2) != 0);
        sendTo(widget, &event);
        break;
    }
    case 6: {
        const int delta = (in.next() - 128) * 8;
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(),
                          in.below(2) ? QPoint(0, delta) : QPoint(delta, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        sendTo(widget, &event);
        break;
    }
    case 7: {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        sendTo(widget, &event);
        break;
    }
    case 8: {
        QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
        sendTo(widget, &event);
        break;
    }
    case 9: {
        QTimerEvent event(in.next());
        sendTo(widget, &event);
        break;
    }
    case 10: {
        const QEvent::Type types[] = {QEvent::Enter, QEvent::Leave, QEvent::ActivationChange, QEvent::FocusIn,
                                      QEvent::FocusOut};
        const QEvent::Type type = types[in.below(5)];
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            QFocusEvent event(type);
            sendTo(widget, &event);
        } else {
            QEvent event(type);
            sendTo(widget, &event);
        }
        break;
    }
    case 11: {
        // A paint of at most 256 x 256 pixels.
        QImage image(qBound(1, widget->width(), 256), qBound(1, widget->height(), 256), QImage::Format_ARGB32);
        widget->render(&image);
        break;
    }
    case 12:
        if (in.below(2))
            widget->close();
        else
            widget->setVisible(!widget->isVisible());
        break;
    default:
        runQueued();
        break;
    }
}

// The dispatcher got only what the control table sends.
void checkDispatcher(const KelvoTest_DispatcherDouble& ui)
{
    for (const KelvoTest_DispatcherDouble::Func& call : ui.funcs) {
        const QVariantList para = call.para.toList();
        const bool chart = call.func == FUNC_KLINE || call.func == FUNC_FENSHI;
        FUZZ_CHECK(chart || call.func == FUNC_TREND || call.func == FUNC_MERP_CLASS);
        if (chart) {
            FUZZ_CHECK(para.size() == 3);
            FUZZ_CHECK(para.at(0).userType() == QMetaType::Int && para.at(2).userType() == QMetaType::Int);
            FUZZ_CHECK(para.at(1).userType() == QMetaType::QString);
            FUZZ_CHECK((call.func == FUNC_FENSHI) == (para.at(2).toInt() == BarPeriod::TimeSharing));
        } else if (call.func == FUNC_TREND) {
            FUZZ_CHECK(call.para.userType() == QMetaType::Int);
        } else {
            FUZZ_CHECK(call.para.toString() == QLatin1String("AG") || call.para.toString() == QLatin1String("AU"));
        }
    }
}

// Script widgets among the application's windows and children.
int scriptWidgets()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->findChild<KelvoAnalystLua_WidgetObject*>(QString(), Qt::FindDirectChildrenOnly))
            ++count;
    }
    return count;
}

int menus()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->inherits("QMenu") ? 1 : 0;
    return count;
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    FuzzMarket::requireWidgets();
    FuzzMarket::rebuild(0);
    // A menu or dialog opened from a script ends as soon as its own event
    // loop runs.
    auto* closer = new QTimer(qApp);
    closer->setInterval(0);
    QObject::connect(closer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer->start();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    Input in(data, size);
    FuzzMarket::rebuild(in.below(2));
    KelvoTest_DispatcherDouble ui;
    ui.busy = in.below(4) == 0;
    ui.chosen = FuzzMarket::merp(in.next());
    KelvoAnalyst_DispatcherUi::setCurrent(&ui);
    runChunk(kPrelude);

    Generator generate(in);
    lua_State* L = interpreter();
    for (int step = 0; step < kMostSteps && !in.atEnd(); ++step) {
        if (in.below(3) == 0)
            deliverEvent(in);
        else
            runChunk(generate.statement(0));
        FUZZ_CHECK(lua_gettop(L) == 0);
        checkSlots();
    }
    checkDispatcher(ui);

    KelvoAnalystLua_WidgetObject::destroyAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FUZZ_CHECK(scriptWidgets() == 0);
    FUZZ_CHECK(menus() == 0);
    FUZZ_CHECK(lua_gettop(L) == 0);
    runChunk("W = nil K = nil collectgarbage()");
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    return 0;
}
