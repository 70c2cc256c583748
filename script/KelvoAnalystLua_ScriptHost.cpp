#include "KelvoAnalystLua_ScriptHost.h"

#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystLua_AagdModule.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_IndicantConfigStream.h"
#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalystLua_Pixmap.h"
#include "KelvoAnalystLua_Vector.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "LuaCall.h"
#include "LuaMetatables.h"
#include "LuaObjectRegistry.h"
#include "LuaPrint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cstdio>

namespace {

const char kScriptArgument[] = "--script=";
const char kBuiltInScript[] = ":/selfconf/selfLua.lua";

} // namespace

KelvoAnalystLua_ScriptHost::KelvoAnalystLua_ScriptHost(const QString& defaultFolder)
{
    m_lua = luaL_newstate();
    luaL_openlibs(m_lua);
    LuaPrint::install(m_lua);

    // The same folder main publishes as DIRBASE; a failure to create it
    // shows later, when a file cannot be written.
    if (const KelvoAnalyst_ConfigHelper* config = KelvoAnalyst_ConfigHelper::instance())
        QDir().mkpath(DirBase::forBuild(config->pinyin));

    LuaMetatables::registerAllMetatables(m_lua);
    m_aagdModule = new KelvoAnalystLua_AagdModule(m_lua);
    // The indicator store comes right after the binding types: the start
    // scripts use it.
    m_moreMerpConfig = new KelvoAnalystLua_MoreMerpConfig;
    m_indicantConfig = new KelvoAnalystLua_IndicantConfigHelper;

    m_scriptFolder = scriptFolderFromArguments(
        QCoreApplication::arguments(),
        defaultFolder.isEmpty() ? QCoreApplication::applicationDirPath() + "/scripts/" : defaultFolder);
    runStartScripts();
    runBuiltInScript();

    // The script widgets' event map comes first, then the data pool and the
    // data manager that fills it.
    KelvoAnalystLua_WidgetObject::initEventMap();
    m_dataPool = new KelvoAnalyst_DataPool;
    m_dataManager = new KelvoAnalyst_DataManager;
    // What the links' threads hand to the GUI thread.
    registerMarketDataMetaTypes();
    qRegisterMetaType<QVector<int>>("QVector<int>");
    m_focusMerp = new KelvoAnalyst_FocusMerpHelper;
}

KelvoAnalystLua_ScriptHost::~KelvoAnalystLua_ScriptHost()
{
    // Script widgets still alive (top-level ones nobody closed) go while
    // their "onEnd" can still run.
    KelvoAnalystLua_WidgetObject::destroyAll();
    delete m_focusMerp;
    // Then the data pool and the data manager: the pool's records still
    // free their registry references here. The data manager stops its links'
    // threads and waits for them.
    delete m_dataPool;
    delete m_dataManager;
    // What scripts created and never released goes with the interpreter;
    // streams refer to the indicator store's blobs and end before it.
    KelvoAnalystLua_IndicantConfigStream::destroyAll();
    KelvoAnalystLua_Pixmap::destroyAll();
    KelvoAnalystLua_Vector::destroyAll();
    delete m_aagdModule;
    delete m_indicantConfig;
    delete m_moreMerpConfig;
    clearLuaObjectRegistry();
    lua_close(m_lua);
}

QString KelvoAnalystLua_ScriptHost::scriptFolderFromArguments(const QStringList& arguments,
                                                              const QString& defaultFolder)
{
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String(kScriptArgument)))
            continue;
        QString folder = argument.mid(int(sizeof kScriptArgument) - 1);
        if (folder.endsWith(QLatin1Char('\\')))
            folder.chop(1);
        folder += QLatin1Char('/');
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return folder;
    }
    return defaultFolder;
}

bool KelvoAnalystLua_ScriptHost::runString(const QString& text)
{
    const QByteArray chunk = GbkCodec::fromUnicode(text);
    return luaL_loadbuffer(m_lua, chunk.constData(), size_t(chunk.size()), chunk.constData()) == LUA_OK
        && lua_pcall(m_lua, 0, LUA_MULTRET, 0) == LUA_OK;
}

void KelvoAnalystLua_ScriptHost::runGeneralScript(const QString& name)
{
    // Judged by the name alone first, so a refusal tells nothing about the
    // files outside the folder.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) || parts.contains(QLatin1String(".."))) {
        refuseGeneralScript();
        return;
    }
    const QString folder = m_scriptFolder + QLatin1String("general/");
    QString path = folder + name;
    if (!QFileInfo(path).isFile() && !name.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive))
        path += QLatin1String(".lua");
    // A link inside the folder may still lead out of it.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realPath = QFileInfo(path).canonicalFilePath();
    if (!realPath.isEmpty() && !realPath.startsWith(realFolder + QLatin1Char('/'))) {
        refuseGeneralScript();
        return;
    }
    runFile(path);
}

void KelvoAnalystLua_ScriptHost::refuseGeneralScript()
{
    std::fputs("general script refused: the name leaves the general folder\n", stderr);
    std::fflush(stderr);
}

void KelvoAnalystLua_ScriptHost::runStartScripts()
{
    for (const char* subfolder : {"init0", "init1", "init2"}) {
        const QDir dir(m_scriptFolder + QLatin1String(subfolder));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& file : files)
            runFile(dir.absolutePath() + QLatin1Char('/') + file);
    }
}

void KelvoAnalystLua_ScriptHost::runBuiltInScript()
{
    QFile file(QString::fromLatin1(kBuiltInScript));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    // Its errors are not reported: it only adjusts what the start scripts built.
    const int height = lua_gettop(m_lua);
    if (luaL_loadbuffer(m_lua, text.constData(), size_t(text.size()), "=selfLua.lua") == LUA_OK)
        lua_pcall(m_lua, 0, 0, 0);
    lua_settop(m_lua, height);
}

void KelvoAnalystLua_ScriptHost::runFile(const QString& path)
{
    const int height = lua_gettop(m_lua);
    const QByteArray localPath = QFile::encodeName(path);
    if (luaL_loadfile(m_lua, localPath.constData()) != LUA_OK || lua_pcall(m_lua, 0, LUA_MULTRET, 0) != LUA_OK)
        LuaCall::reportError(m_lua);
    lua_settop(m_lua, height);
}
