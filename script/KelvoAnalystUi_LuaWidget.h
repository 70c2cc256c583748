#pragma once

#include <QByteArray>
#include <QWidget>

#include <lua.hpp>

class KelvoAnalystLua_WidgetObject;

// A page whose only content is the widget of a script widget object, made by
// the script constructor a dotted path names ("MainWindow.new"). The program
// drives the page by calling methods of the content's script table; without
// content every such call does nothing. A content widget the script closes
// or deletes leaves the page empty for the rest of the run. GUI thread only.
class KelvoAnalystUi_LuaWidget : public QWidget
{
    Q_OBJECT

public:
    KelvoAnalystUi_LuaWidget(const QByteArray& path, QWidget* parent = nullptr);
    ~KelvoAnalystUi_LuaWidget() override;

    // The content widget: built on the first call, null when the constructor
    // is missing, fails or returns no script widget.
    QWidget* luaWidget(const QByteArray& path);
    KelvoAnalystLua_WidgetObject* luaObject() const { return m_luaObject; }

public slots:
    void slot_MainWindowDestroyed();

protected:
    // Pushes the content table's method and self; false, pushing nothing,
    // when there is no content or no such method.
    bool pushMethod(const char* name);
    // Calls what pushMethod pushed with `nargs` arguments above it; an error
    // is written to the standard error stream. On success the `nresults`
    // results are left for the caller.
    bool callMethod(int nargs, int nresults);
    // The one interpreter, for pushing arguments.
    static lua_State* lua();

private:
    KelvoAnalystLua_WidgetObject* m_luaObject = nullptr;
    bool m_built = false;
};
