#pragma once

#include <QByteArray>
#include <QString>

#include <lua.hpp>

class KelvoAnalystUi_LuaWidget;
class QObject;

// Helpers for tests that talk to the script host's interpreter.
namespace KelvoTest_Lua {

// What `return <expression>` gives, through Lua's tostring (GBK bytes);
// "error: " and the message when it fails. The stack is left as it was.
QByteArray valueText(lua_State* L, const QString& expression);

// Runs a chunk (GBK); the error message, or empty when it ran. The stack is
// left as it was.
QByteArray run(lua_State* L, const QString& code);

// The bytes the interpreter holds after a full collection, run twice so
// that what finalizers let go of is gone too.
qint64 heapAfterFullCollection(lua_State* L);

// Makes the script table of `page`'s content the global `name`; false,
// setting nothing, when the page has no content (its script constructor was
// missing or failed when the page was built, e.g. with its script folder
// gone).
bool exposePage(lua_State* L, const KelvoAnalystUi_LuaWidget& page, const char* name);

// The "scripts/" folder under the current folder, where a sandbox puts its
// scripts; tests hand it to the script host.
QString sandboxScriptFolder();

// Runs a QtTest object in an application whose own argument list also
// carries "--script=<folder>", so a script host made by the test finds that
// folder; QtTest sees only the arguments it was given.
int execWithScriptFolder(QObject* test, int argc, char** argv, const QByteArray& folder);
// The same in a QApplication, for tests that paint or show widgets.
int execWidgetsWithScriptFolder(QObject* test, int argc, char** argv, const QByteArray& folder);

} // namespace KelvoTest_Lua
