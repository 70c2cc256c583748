/*
 * Checks how the script host finds its folder, runs start scripts, reports errors and limits which
 * general scripts may run. Every test works in its own temporary folder, made the current one by
 * init(). Scripts must be written before a host is constructed, because the constructor runs them.
 * Results are mostly left in Lua globals and read back with globalText(), which goes through the
 * live host's instance(). Output is checked with captures whose place before or after the host
 * decides whether start-up output counts.
 */
#include "DirBase.h"
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_StderrCapture.h"
#include "LuaCall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Each start script appends its name to the global `order`.
QByteArray recorder(const char* name)
{
    return QByteArray("order = order or {}\norder[#order + 1] = '") + name + "'\n";
}

} // namespace

class tst_ScriptHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startScriptsRunInNameOrder();
    void failingStartScriptReportedAndNextRuns();
    void builtInScriptErrorsStaySilent();
    void repeatedErrorsReportedOnce();
    void printWritesUtf8DebugLines();
    void builtInScriptTextStaysOutOfDebugOutput();
    void scriptFolderFromArguments_data();
    void scriptFolderFromArguments();
    void runStringKeepsResultsAndErrors();
    void runGeneralScript_data();
    void runGeneralScript();
    void generalScriptLinkOutRefused();
    void registersBindingTypes();
    void createsDataFolder();
    void defaultFolderIsTheProgramsOwn();
    void instanceLivesWithTheHost();

private:
    // Writes `bytes` to scripts/<relativePath> under the current folder.
    void writeScript(const QString& relativePath, const QByteArray& bytes);
    // Evaluates a Lua expression in the host that is alive at the moment; one must exist.
    QByteArray globalText(const char* expression);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousCurrent;
};

void tst_ScriptHost::init()
{
    // The host's default script folder is the current folder + "/scripts/".
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_ScriptHost::cleanup()
{
    // The process leaves the temporary folder before it is deleted, as some platforms refuse to
    // remove the current folder.
    QDir::setCurrent(m_previousCurrent);
    m_dir.reset();
}

void tst_ScriptHost::writeScript(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(QStringLiteral("scripts/") + relativePath);
    // Creates the folders in between as well, so "init0/sub/inner.lua" needs no preparation. A
    // QVERIFY that fails in here ends only this helper, not the calling test.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray tst_ScriptHost::globalText(const char* expression)
{
    KelvoAnalystLua_ScriptHost* host = KelvoAnalystLua_ScriptHost::instance();
    lua_State* L = host->interpreter();
    const int top = lua_gettop(L);
    if (!host->runString(QString::fromLatin1("return ") + expression))
        return QByteArray("error: ") + lua_tostring(L, -1);
    size_t length = 0;
    // Only strings and numbers convert here. Booleans, tables and nil all give null and read as
    // "nil", so callers wrap such values in tostring() or type().
    const char* text = lua_tolstring(L, -1, &length);
    const QByteArray result = text ? QByteArray(text, int(length)) : QByteArray("nil");
    lua_settop(L, top);
    return result;
}

void tst_ScriptHost::startScriptsRunInNameOrder()
{
    // Written out of order on purpose. The expected A, b, c.txt, D shows that case is ignored,
    // since a plain byte order would put D before b. The extension does not matter, while hidden
    // files and subfolders are left out. init0 comes before init1, and init1 before init2.
    writeScript("init0/b.lua", recorder("b.lua"));
    writeScript("init0/A.lua", recorder("A.lua"));
    writeScript("init0/c.txt", recorder("c.txt"));
    writeScript("init0/D.lua", recorder("D.lua"));
    writeScript("init0/.hidden.lua", recorder("hidden"));
    writeScript("init0/sub/inner.lua", recorder("inner"));
    writeScript("init1/a.lua", recorder("init1"));
    writeScript("init2/0.lua", recorder("init2"));
    // Start scripts may return values; they do not pile up on the stack.
    writeScript("init2/1.lua", "return 1, 2, 3\n");

    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    QCOMPARE(host.scriptFolder(), QDir::currentPath() + "/scripts/");
    QCOMPARE(globalText("table.concat(order, ',')"), QByteArray("A.lua,b.lua,c.txt,D.lua,init1,init2"));
    QCOMPARE(lua_gettop(host.interpreter()), 0);
}

void tst_ScriptHost::failingStartScriptReportedAndNextRuns()
{
    writeScript("init0/a.lua", recorder("a"));
    writeScript("init0/b.lua", "this is not lua\n");
    writeScript("init0/c.lua", recorder("c") + "error('boom in c')\n");
    writeScript("init0/d.lua", recorder("d"));
    writeScript("init1/e.lua", recorder("e"));

    // Started before the host so that it sees the errors of the start scripts.
    KelvoTest_StderrCapture capture;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> host(
        new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    const QByteArray written = capture.text();

    // b.lua does not compile and so records nothing, while c.lua adds its name before it fails.
    // Neither stops the scripts after it.
    QCOMPARE(globalText("table.concat(order, ',')"), QByteArray("a,c,d,e"));
    const QList<QByteArray> lines = written.split('\n');
    // Two messages, each ending in a newline, split into three pieces with the last one empty.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains("init0/b.lua:1:"), written.constData());
    QVERIFY2(lines[1].contains("init0/c.lua:3: boom in c"), written.constData());
    QCOMPARE(lines[2], QByteArray());
    QCOMPARE(lua_gettop(host->interpreter()), 0);
}

void tst_ScriptHost::builtInScriptErrorsStaySilent()
{
    // No start scripts: the built-in script finds none of its globals.
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    QCOMPARE(capture.text(), QByteArray());
    QCOMPARE(lua_gettop(host.interpreter()), 0);
}

void tst_ScriptHost::repeatedErrorsReportedOnce()
{
    // A failing call must return false and also leave nothing on the stack, or repeated events
    // would make it grow.
    const auto fire = [](const char* path) {
        lua_State* L = KelvoAnalystLua_ScriptHost::instance()->interpreter();
        QVERIFY(!LuaCall::callLuaPath(L, path, 0, 0));
        QCOMPARE(lua_gettop(L), 0);
    };
    // Level 0 keeps Lua from adding a position, so the message is exactly the given text.
    // error({}) carries no text at all and is reported by the type of its value.
    const char* const script = "Broken = {}\n"
                               "function Broken.fire() error('broken callback', 0) end\n"
                               "function Broken.other() error({}) end\n";
    QByteArray written;
    {
        KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
        QVERIFY(host.runString(QString::fromLatin1(script)));
        KelvoTest_StderrCapture capture;
        // Six failures of two kinds, taken in turns, give two lines. Remembering only the latest
        // message would not be enough, as each failure differs from the one before it.
        for (int event = 0; event < 3; ++event) {
            fire("Broken.fire");
            fire("Broken.other");
        }
        written = capture.text();
    }
    QCOMPARE(written, QByteArray("broken callback\n(error object is a table value)\n"));

    // Another interpreter reports its own errors afresh.
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    QVERIFY(host.runString(QString::fromLatin1(script)));
    KelvoTest_StderrCapture capture;
    fire("Broken.fire");
    fire("Broken.fire");
    QCOMPARE(capture.text(), QByteArray("broken callback\n"));
}

void tst_ScriptHost::printWritesUtf8DebugLines()
{
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    KelvoTest_StderrCapture quiet;
    // Quiet by default: nothing reaches the terminal.
    // The script runs as GBK text, so its strings reach print as GBK bytes.
    QVERIFY(host.runString(QString::fromUtf8("print('白银', 7)")));
    QCOMPARE(quiet.text(), QByteArray());

    KelvoTest_DebugCapture debug;
    QVERIFY(
        host.runString(QString::fromUtf8("print('上海黄金', 1, nil, true)\n"
                                         "print()\n"
                                         "print(setmetatable({}, {__tostring = function() return '白银' end}))\n")));
    // Arguments are joined by tabs, an empty print() still makes an empty line, and __tostring is
    // honoured. The GBK bytes arrive as proper Unicode text.
    QCOMPARE(debug.lines(),
             QStringList({QString::fromUtf8("上海黄金\t1\tnil\ttrue"), QString(), QString::fromUtf8("白银")}));
    QCOMPARE(lua_gettop(host.interpreter()), 0);
}

void tst_ScriptHost::builtInScriptTextStaysOutOfDebugOutput()
{
    // Started before the host, because the built-in script runs during construction.
    KelvoTest_DebugCapture debug;
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    QVERIFY(!debug.text().contains(QStringLiteral("configs.NO_SYNC_COLUMN_WIDTH")));
}

void tst_ScriptHost::scriptFolderFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");

    const QString fallback = QStringLiteral("/cwd/scripts/");
    QTest::newRow("none") << QStringList{"prog"} << fallback;
    QTest::newRow("trailing backslash dropped") << QStringList{"prog", "--script=D:\\lua\\"} << "D:/lua/";
    QTest::newRow("no trailing backslash") << QStringList{"prog", "--script=D:\\lua"} << "D:/lua/";
    // A slash is always appended and only a trailing backslash is dropped first, so a trailing
    // slash ends up doubled.
    QTest::newRow("trailing slash kept") << QStringList{"prog", "--script=D:/lua/"} << "D:/lua//";
    // The argument ends in two backslashes. One is dropped, the other becomes a slash, and the
    // appended slash makes "/x//".
    QTest::newRow("only one backslash dropped") << QStringList{"prog", "--script=/x\\\\"} << "/x//";
    QTest::newRow("first one wins") << QStringList{"prog", "-dbg", "--script=/a", "--script=/b"} << "/a/";
    QTest::newRow("capitals do not match") << QStringList{"prog", "--SCRIPT=/a"} << fallback;
    QTest::newRow("must start the argument") << QStringList{"prog", "x--script=/a"} << fallback;
    // An argument that differs in case is passed over without ending the search.
    QTest::newRow("capital after a miss") << QStringList{"prog", "--Script=/a", "--script=/b"} << "/b/";
}

void tst_ScriptHost::scriptFolderFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QCOMPARE(KelvoAnalystLua_ScriptHost::scriptFolderFromArguments(arguments, QStringLiteral("/cwd/scripts/")), folder);
}

void tst_ScriptHost::runStringKeepsResultsAndErrors()
{
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    lua_State* L = host.interpreter();

    // Results stay on the stack for the caller, who has to clear them.
    QVERIFY(host.runString(QStringLiteral("return '白银', 2")));
    QCOMPARE(lua_gettop(L), 2);
    QCOMPARE(QByteArray(lua_tostring(L, 1)), GbkCodec::fromUnicode(QStringLiteral("白银")));
    lua_settop(L, 0);

    KelvoTest_StderrCapture capture;
    QVERIFY(!host.runString(QStringLiteral("error('run failed', 0)")));
    QVERIFY(!host.runString(QStringLiteral("this is not lua")));
    QCOMPARE(capture.text(), QByteArray());
    // Each failed run leaves its message on the stack instead of writing to stderr, so two
    // failures make two entries, oldest first.
    QCOMPARE(lua_gettop(L), 2);
    QCOMPARE(QByteArray(lua_tostring(L, 1)), QByteArray("run failed"));
    QVERIFY(QByteArray(lua_tostring(L, 2)).contains("syntax error"));
}

// In `files` a trailing slash makes a folder, a leading "../" puts the file in scripts/ beside
// general/, and any other name goes into general/. `ran` is the name the executed file stores, or
// "nil" if none ran.
void tst_ScriptHost::runGeneralScript_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("ran");
    QTest::addColumn<QByteArray>("stderrText");

    QTest::newRow("exact name first") << QStringList{"x", "x.lua"} << "x" << QByteArray("x") << QByteArray();
    QTest::newRow(".lua appended") << QStringList{"x.lua"} << "x" << QByteArray("x.lua") << QByteArray();
    QTest::newRow("a folder is no file") << QStringList{"x/", "x.lua"} << "x" << QByteArray("x.lua") << QByteArray();
    // The ending is recognised whatever its case, so no ".lua" is added: x.LUA.lua is not tried
    // and the error names x.LUA.
    QTest::newRow("ending in .LUA") << QStringList{"x.LUA.lua"} << "x.LUA" << QByteArray("nil")
                                    << QByteArray("general/x.LUA");
    QTest::newRow("missing") << QStringList() << "y" << QByteArray("nil") << QByteArray("general/y.lua");

    // Names from outside never leave the folder; a refusal reads the same
    // whether or not the file exists, and names nothing.
    const QByteArray refused("general script refused");
    QTest::newRow("parent folder") << QStringList{"../x.lua"} << "../x" << QByteArray("nil") << refused;
    QTest::newRow("parent folder, no such file") << QStringList() << "../x" << QByteArray("nil") << refused;
    QTest::newRow("out through a subfolder")
        << QStringList{"../x.lua", "a/"} << "a/../../x" << QByteArray("nil") << refused;
    // This path would resolve to general/x.lua, yet it is refused: a ".." part is enough, wherever
    // it leads.
    QTest::newRow("a .. part that stays inside")
        << QStringList{"x.lua", "a/"} << "a/../x" << QByteArray("nil") << refused;
    // Backslashes count as separators too, so the same step upwards cannot be spelled another way.
    QTest::newRow("backslash parent folder") << QStringList{"../x.lua"} << "..\\x" << QByteArray("nil") << refused;
    QTest::newRow("absolute name") << QStringList{"../x.lua"} << "<scripts>/x" << QByteArray("nil") << refused;
    QTest::newRow("absolute name inside")
        << QStringList{"x.lua"} << "<scripts>/general/x" << QByteArray("nil") << refused;
    QTest::newRow("subfolder") << QStringList{"a/x.lua"} << "a/x" << QByteArray("a/x.lua") << QByteArray();
}

void tst_ScriptHost::runGeneralScript()
{
    QFETCH(QStringList, files);
    QFETCH(QString, name);
    QFETCH(QByteArray, ran);
    QFETCH(QByteArray, stderrText);

    // Each file stores its own name in `ran`. With "../x.lua" the file becomes scripts/x.lua, and
    // if it ever ran, `ran` would read "../x.lua" instead of "nil".
    for (const QString& file : files) {
        if (file.endsWith('/'))
            QVERIFY(QDir().mkpath(m_dir->filePath("scripts/general/" + file)));
        else if (file.startsWith("../"))
            writeScript(file.mid(3), "ran = '" + file.toLatin1() + "'\n");
        else
            writeScript("general/" + file, "ran = '" + file.toLatin1() + "'\n");
    }
    // The temporary path is not known when the data rows are built, so they carry a placeholder.
    // Names without it pass unchanged.
    name.replace(QLatin1String("<scripts>"), QDir(m_dir->path()).absoluteFilePath("scripts"));
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    KelvoTest_StderrCapture capture;
    host.runGeneralScript(name);
    const QByteArray written = capture.text();
    QCOMPARE(globalText("tostring(ran)"), ran);
    QVERIFY2(stderrText.isEmpty() ? written.isEmpty() : written.contains(stderrText), written.constData());
    // An expected error is one line, not one for each file name that was tried.
    QCOMPARE(written.count('\n'), stderrText.isEmpty() ? 0 : 1);
    if (!ran.startsWith("nil") || !stderrText.startsWith("general script refused"))
        return;
    // Every refused name contains an "x" and the refusal text has none, so this one letter shows
    // whether the name was repeated.
    QVERIFY2(!written.contains("x"), written.constData());
    QCOMPARE(lua_gettop(host.interpreter()), 0);
}

void tst_ScriptHost::generalScriptLinkOutRefused()
{
    writeScript("outside.lua", "ran = 'outside'\n");
    writeScript("general/inside.lua", "ran = 'inside'\n");
    // link.lua sits in general/ but points out of it. Its name is harmless, so the refusal has to
    // come from where the link leads.
    QVERIFY(QFile::link(m_dir->filePath("scripts/outside.lua"), m_dir->filePath("scripts/general/link.lua")));
    QVERIFY(QFile::link(m_dir->filePath("scripts/general/inside.lua"), m_dir->filePath("scripts/general/near.lua")));
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    {
        KelvoTest_StderrCapture capture;
        host.runGeneralScript(QStringLiteral("link"));
        QVERIFY(capture.text().contains("general script refused"));
        QCOMPARE(globalText("tostring(ran)"), QByteArray("nil"));
    }
    // A link that stays inside the folder runs.
    host.runGeneralScript(QStringLiteral("near"));
    QCOMPARE(globalText("tostring(ran)"), QByteArray("inside"));
}

void tst_ScriptHost::registersBindingTypes()
{
    // Done in a start script to show that ctrl.meta is already registered when start scripts run.
    // paint.meta is not a global, and merp.meta is looked up in the registry below.
    writeScript("init0/types.lua", "seen = type(_G['ctrl.meta']) .. ',' .. type(_G['paint.meta'])\n");
    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    QCOMPARE(globalText("seen"), QByteArray("table,nil"));
    QCOMPARE(globalText("type(debug.getregistry()['merp.meta'])"), QByteArray("table"));
}

void tst_ScriptHost::createsDataFolder()
{
    KelvoTest_DataHome home;
    QVERIFY(home.isValid());
    const QString configPath = m_dir->filePath("Configs.xml");
    QFile file(configPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
               "<allConfigs><sysInfo><pinyin>hosttest</pinyin></sysInfo></allConfigs>");
    // Closed so that the text is on disk before the config helper reads it. Its pinyin value is
    // the name given to forBuild() below.
    file.close();
    KelvoAnalyst_ConfigHelper config(configPath);
    const QString folder = DirBase::forBuild(QStringLiteral("hosttest"));
    // Without this check, a folder left from before would make the last line pass.
    QVERIFY(!QFileInfo::exists(folder));

    KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
    QVERIFY(QFileInfo(folder).isDir());
}

void tst_ScriptHost::instanceLivesWithTheHost()
{
    // Also shows that the hosts of earlier tests are gone, since each was a local of its test.
    QVERIFY(!KelvoAnalystLua_ScriptHost::instance());
    {
        KelvoAnalystLua_ScriptHost host(KelvoTest_Lua::sandboxScriptFolder());
        QCOMPARE(KelvoAnalystLua_ScriptHost::instance(), &host);
        QVERIFY(host.interpreter());
    }
    QVERIFY(!KelvoAnalystLua_ScriptHost::instance());
}

void tst_ScriptHost::defaultFolderIsTheProgramsOwn()
{
    // Scripts under the current folder must not run without being asked for.
    writeScript("init0/a.lua", recorder("current"));
    // Built without a folder, the host looks beside the program, so the script just written under
    // the current folder must leave `order` unset.
    KelvoAnalystLua_ScriptHost host;
    QCOMPARE(host.scriptFolder(), QCoreApplication::applicationDirPath() + "/scripts/");
    QCOMPARE(globalText("type(order)"), QByteArray("nil"));
}

QTEST_GUILESS_MAIN(tst_ScriptHost)
#include "tst_ScriptHost.moc"
