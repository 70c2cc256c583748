#pragma once

#include "Singleton.h"

#include <QString>
#include <QStringList>

#include <lua.hpp>

class KelvoAnalystLua_AagdModule;
class KelvoAnalyst_DataManager;
class KelvoAnalyst_DataPool;
class KelvoAnalyst_FocusMerpHelper;
class KelvoAnalystLua_IndicantConfigHelper;
class KelvoAnalystLua_MoreMerpConfig;

// The one Lua interpreter of the program and its script folder.
// KelvoAnalyst_Program creates it once, after main has read the
// configuration; every binding reaches the interpreter and the folder
// through the instance. Construction runs the start scripts of "init0",
// "init1" and "init2" and the built-in ":/selfconf/selfLua.lua". GUI thread
// only.
class KelvoAnalystLua_ScriptHost : public Singleton<KelvoAnalystLua_ScriptHost>
{
public:
    // Without "--script=<folder>" the scripts come from `defaultFolder`,
    // by default the program's own folder + "/scripts/" (never the current
    // folder, so scripts lying wherever the program starts never run).
    explicit KelvoAnalystLua_ScriptHost(const QString& defaultFolder = QString());
    ~KelvoAnalystLua_ScriptHost();

    lua_State* interpreter() const { return m_lua; }
    // Absolute, always ending in "/".
    QString scriptFolder() const { return m_scriptFolder; }

    // The folder named by the first argument "--script=<folder>" (one
    // trailing backslash dropped, "/" appended, backslashes made "/"), else
    // `defaultFolder`.
    static QString scriptFolderFromArguments(const QStringList& arguments, const QString& defaultFolder);

    // Runs the text (as GBK) as a chunk, keeping its results on the stack. A
    // load or run error is not reported: the message stays on the stack.
    bool runString(const QString& text);

    // Runs general/<name>, or general/<name>.lua when no such file exists and
    // the name has no ".lua" ending; errors go to the standard error stream.
    // The name comes from outside: an absolute name, a ".." part or a path
    // that leaves "general/" runs nothing and writes one fixed line to the
    // standard error stream, the same whether or not such a file exists.
    void runGeneralScript(const QString& name);

private:
    Q_DISABLE_COPY(KelvoAnalystLua_ScriptHost)

    void runStartScripts();
    void runBuiltInScript();
    static void refuseGeneralScript();
    // Loads and runs one script file; an error goes to the standard error
    // stream. The stack is left as it was.
    void runFile(const QString& path);

    QString m_scriptFolder;
    lua_State* m_lua = nullptr;
    KelvoAnalyst_DataPool* m_dataPool = nullptr;
    KelvoAnalyst_DataManager* m_dataManager = nullptr;
    KelvoAnalystLua_AagdModule* m_aagdModule = nullptr;
    KelvoAnalystLua_IndicantConfigHelper* m_indicantConfig = nullptr;
    KelvoAnalystLua_MoreMerpConfig* m_moreMerpConfig = nullptr;
    KelvoAnalyst_FocusMerpHelper* m_focusMerp = nullptr;
};
