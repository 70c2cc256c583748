// Calls into scripts by dotted path, and handle lookups from script tables,
// as the bindings make them on every paint and event.
#include "KelvoAnalystLua_ScriptHost.h"
#include "LuaCall.h"
#include "LuaObjectRegistry.h"
#include "LuaStack.h"
#include "tMerp.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times a script call by dotted path and a table-to-object handle lookup, both on the one
// interpreter of the host that main builds. The benchmarks reach it through instance(), so they
// must run while main's host is alive, and they share its Lua stack.
KelvoAnalystLua_ScriptHost* host()
{
    return KelvoAnalystLua_ScriptHost::instance();
}

void callLuaPathOneArgument(benchmark::State& state)
{
    lua_State* L = host()->interpreter();
    host()->runString(QStringLiteral("Bench = {page = {twice = function(x) return x * 2 end}}"));
    lua_settop(L, 0);
    for (auto _ : state) {
        lua_pushinteger(L, 21);
        if (!LuaCall::callLuaPath(L, "Bench.page.twice", 1, 1)) {
            state.SkipWithError("Bench.page.twice failed");
            break;
        }
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        // Drops the result (42 for the argument 21), so the stack does not grow with the
        // iterations.
        lua_settop(L, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(callLuaPathOneArgument);

// Looks one commodity up among `state.range(0)` live ones.
void handleLookupFromTable(benchmark::State& state)
{
    lua_State* L = host()->interpreter();
    std::vector<std::unique_ptr<tMerp>> merps;
    for (int i = 0; i < state.range(0); ++i)
        merps.emplace_back(new tMerp(nullptr));
    // The middle one: index 5 of 10, or 500 of 1000.
    const tMerp* target = merps[merps.size() / 2].get();
    // Pushed once for the whole loop, which reads it at index 1; the stack must therefore be empty
    // before this push.
    lua_rawgeti(L, LUA_REGISTRYINDEX, target->handle);
    for (auto _ : state) {
        const void* found = luaObjectOfHandle(LuaStack::handleOf(L, 1));
        if (found != target) {
            state.SkipWithError("lookup missed");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
    lua_settop(L, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(handleLookupFromTable)->Arg(10)->Arg(1000);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An empty script folder: no start scripts run.
    QTemporaryDir dir;
    // Declared after the application and the folder, so it is destroyed before both.
    KelvoAnalystLua_ScriptHost scriptHost(dir.path() + "/scripts/");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
