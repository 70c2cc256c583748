/*
 * Opens real popup menus from script tables and checks both the Qt actions built and the values
 * the script gets back. Each test starts with a new script that holds a widget in the global `w`.
 * A menu call returns only once its menu is gone, so a test first registers an action with
 * `whenMenuOpens` and then runs the script; the action clicks, inspects or closes the menu while
 * that call is still waiting. Results come back as text, through `note` and `logged()` or through
 * `value()`, and several tests finish by checking that no menu widget is left.
 */
#include "KelvoTest_MenuWatch.h"
#include "KelvoTest_WaitFor.h"
#include "WidgetScript.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

#include <functional>

// Context menus described by scripts: what is built, what a choice hands
// back, the coloured entries' hover, and broken descriptions.
class tst_ScriptContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void choiceHandsBack_data();
    void choiceHandsBack();
    void entriesBuilt();
    void emptyMenuDismissed();
    void hoveredColouredEntry();
    void brokenDescriptionRaisesAfterTheMenuIsGone_data();
    void brokenDescriptionRaisesAfterTheMenuIsGone();
    void noLivingWidgetNoMenu();
    void widgetClosedWhileMenuIsOpen();
    void widgetGoneInsideItsOwnCallback();

private:
    // Runs `action` on the first popup menu that opens, from the event loop
    // the menu runs.
    void whenMenuOpens(std::function<void(QMenu*)> action);
    // Counts hidden menus and submenus too, since it walks all widgets of the application. Zero
    // therefore means the menus were destroyed, not just closed.
    static int menuCount();

    // Replaced for each test and data row, so globals such as `w` and `m` and the logged notes
    // don't carry over.
    std::unique_ptr<WidgetScript> m_script;
};

namespace {

// An entry holds its kind, text, id and optional colour; in a submenu the third place holds the
// entries instead. `choose()` notes the number of results before the first result, which tells no
// result ("0 nil") from a returned nil ("1 nil"). A returned menu table is noted as 'menu',
// because a table has no fixed text to compare with.
const char kMenu[] = "m = {0, 'top', {\n"
                     "  {1, 'red entry', 500, Color.new({255, 0, 0})},\n"
                     "  {1, 'plain entry', 7},\n"
                     "  {1, 'entry without id'},\n"
                     "  {2},\n"
                     "  {5, 'kind 5'},\n"
                     "  {0, 'submenu', {{1, 'inner entry', 3}}},\n"
                     "  {1, 'red by number', 8, 7},\n"
                     "  {1, 'rejected colour', 9, {r = 1, g = 2, b = 3}},\n"
                     "}}\n"
                     "function choose()\n"
                     "  local function count(...) return select('#', ...), ... end\n"
                     "  local n, r = count(w:__contextmenu(m))\n"
                     "  if rawequal(r, m) then r = 'menu' end\n"
                     "  note(n, r)\n"
                     "end\n";

// Coloured entries show their text in a QLabel inside a QWidgetAction, so both the action's and
// the label's text are compared. Only the given menu is searched, not its submenus; the first
// match wins, and null means there is none.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        auto* widgetAction = qobject_cast<QWidgetAction*>(action);
        const auto* label = widgetAction ? qobject_cast<QLabel*>(widgetAction->defaultWidget()) : nullptr;
        if (action->text() == text || (label && label->text() == text))
            return action;
    }
    return nullptr;
}

void clickEntry(QMenu* menu, const QString& text)
{
    QAction* action = actionNamed(menu, text);
    QVERIFY2(action, qPrintable(text));
    auto* widgetAction = qobject_cast<QWidgetAction*>(action);
    if (widgetAction) {
        // Through the label, as a user clicks it.
        QWidget* label = widgetAction->defaultWidget();
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    } else {
        // A plain entry has no widget of its own: the menu paints it, so the click goes to the
        // menu at the entry's rectangle.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    }
}

} // namespace

void tst_ScriptContextMenu::initTestCase()
{
    // The debug lines these cases expect are off by default.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
}

// Runs before each test and data row. The script reports success as an empty error text, and a
// failed check here makes QtTest skip the test itself.
void tst_ScriptContextMenu::init()
{
    m_script.reset(new WidgetScript);
    QVERIFY(m_script->isReady());
    QCOMPARE(m_script->run("w = make(Widget)"), QByteArray());
}

void tst_ScriptContextMenu::cleanup()
{
    m_script.reset();
}

void tst_ScriptContextMenu::whenMenuOpens(std::function<void(QMenu*)> action)
{
    KelvoTest_MenuWatch::whenOpens(this, action);
}

int tst_ScriptContextMenu::menuCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qobject_cast<QMenu*>(widget) ? 1 : 0;
    return count;
}

// `entry` is the text to click, with "submenu/inner entry" for a nested one and an empty text for
// Escape. `log` is the result count and the first result: "1 500" is one result, the id 500.
void tst_ScriptContextMenu::choiceHandsBack_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("log");

    QTest::newRow("red entry: its id") << "red entry" << QByteArray("1 500");
    QTest::newRow("red by number: its id") << "red by number" << QByteArray("1 8");
    QTest::newRow("plain entry: its id") << "plain entry" << QByteArray("1 7");
    QTest::newRow("entry without id: the menu table") << "entry without id" << QByteArray("1 menu");
    QTest::newRow("inner entry of the submenu") << "submenu/inner entry" << QByteArray("1 3");
    QTest::newRow("dismissed: nothing") << "" << QByteArray("0 nil");
}

void tst_ScriptContextMenu::choiceHandsBack()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, log);

    QCOMPARE(m_script->run(kMenu), QByteArray());
    whenMenuOpens([entry](QMenu* menu) {
        if (entry.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        const QStringList path = entry.split('/');
        if (path.size() == 1) {
            clickEntry(menu, entry);
            return;
        }
        QAction* submenuAction = actionNamed(menu, path.first());
        QVERIFY(submenuAction && submenuAction->menu());
        QMenu* submenu = submenuAction->menu();
        clickEntry(menu, path.first());
        // The submenu must be on screen before its entry is clicked, as the click needs the
        // geometry of the laid-out menu.
        QTRY_VERIFY_WITH_TIMEOUT(submenu->isVisible(), kKelvoTestPatienceMs);
        clickEntry(submenu, path.last());
    });
    QCOMPARE(m_script->run("choose()"), QByteArray());
    QCOMPARE(m_script->logged(), log);
    // The submenu has to be gone as well, not only the top menu.
    QCOMPARE(menuCount(), 0);
}

// The action copies what it needs into strings, because the menu no longer exists when `choose()`
// returns.
void tst_ScriptContextMenu::entriesBuilt()
{
    QCOMPARE(m_script->run(kMenu), QByteArray());
    QStringList built;
    QString styleSheet;
    QString labelStyle;
    whenMenuOpens([&](QMenu* menu) {
        styleSheet = menu->styleSheet();
        for (QAction* action : menu->actions()) {
            if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
                auto* label = qobject_cast<QLabel*>(widgetAction->defaultWidget());
                built << "label " + label->text() + " " + action->data().toString();
                // Only the first label is recorded: its style sheet, then height and indent, which
                // gives the "22 9" at the end of the expected text.
                if (labelStyle.isEmpty())
                    labelStyle = label->styleSheet() + QString(" %1 %2").arg(label->height()).arg(label->indent());
            } else if (action->isSeparator()) {
                built << "separator";
            } else if (action->menu()) {
                built << "submenu " + action->text() + " " + QString::number(action->menu()->actions().size());
            } else {
                built << "action " + action->text() + " " + action->data().toString();
            }
        }
        menu->close();
    });
    QCOMPARE(m_script->run("choose()"), QByteArray());
    // Eight entries are described but seven are built: kind 5 leaves nothing. The entry without id
    // carries no data, hence the trailing space, and the rejected colour falls back to a plain
    // action that keeps its id 9.
    QCOMPARE(built,
             (QStringList{"label red entry 500", "action plain entry 7", "action entry without id ", "separator",
                          "submenu submenu 1", "label red by number 8", "action rejected colour 9"}));
    QCOMPARE(labelStyle, QString("color:rgb(255,0,0);font:11pt; 22 9"));
    QVERIFY2(styleSheet.contains("QMenu::item:selected"), qPrintable(styleSheet));
    QCOMPARE(m_script->logged(), QByteArray("0 nil"));
}

void tst_ScriptContextMenu::emptyMenuDismissed()
{
    QCOMPARE(m_script->run("m = {0, 'empty', {}}"), QByteArray());
    // Stays -1 if the menu never opens, so the final check tells that from a menu with no entries.
    int entries = -1;
    whenMenuOpens([&](QMenu* menu) {
        entries = menu->actions().size();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QCOMPARE(m_script->value("select('#', w:__contextmenu(m))"), QByteArray("0"));
    QCOMPARE(entries, 0);
}

void tst_ScriptContextMenu::hoveredColouredEntry()
{
    QCOMPARE(m_script->run(kMenu), QByteArray());
    QImage plain, hovered, left;
    whenMenuOpens([&](QMenu* menu) {
        auto* action = qobject_cast<QWidgetAction*>(actionNamed(menu, "red entry"));
        QVERIFY(action);
        QWidget* label = action->defaultWidget();
        // A plain entry highlighted before loses its highlight.
        menu->setActiveAction(actionNamed(menu, "plain entry"));
        plain = label->grab().toImage();
        // `ignoreMessage` also works as an expectation: the test fails if the message doesn't
        // arrive.
        QTest::ignoreMessage(QtDebugMsg, "enter");
        // The events are sent straight to the label, so the result doesn't depend on where the
        // real mouse pointer is.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(label, &enter);
        QVERIFY(!menu->activeAction());
        hovered = label->grab().toImage();
        QTest::ignoreMessage(QtDebugMsg, "leave");
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        left = label->grab().toImage();
        menu->close();
    });
    QCOMPARE(m_script->run("choose()"), QByteArray());
    // Still null if the action never ran or stopped at an early check; the pixel checks below need
    // a real image.
    QVERIFY(!hovered.isNull());
    const int w = hovered.width();
    const int h = hovered.height();
    const QColor background(49, 52, 49);
    const QColor frame(Qt::darkBlue);
    // With a height of 22 the middle row is 11. The frame is sampled at column 0 and row 0, but at
    // `w - 2` and `h - 2` on the far sides; `w - 4` lies inside it and shows the background.
    QCOMPARE(hovered.pixelColor(w - 4, h / 2), background);
    QCOMPARE(hovered.pixelColor(0, h / 2), frame);
    QCOMPARE(hovered.pixelColor(w / 2, 0), frame);
    QCOMPARE(hovered.pixelColor(w - 2, h / 2), frame);
    QCOMPARE(hovered.pixelColor(w / 2, h - 2), frame);
    for (const QImage& image : {plain, left}) {
        QVERIFY(image.pixelColor(w - 4, h / 2) != background);
        QVERIFY(image.pixelColor(0, h / 2) != frame);
    }
}

void tst_ScriptContextMenu::brokenDescriptionRaisesAfterTheMenuIsGone_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("entries that are no table") << "m = {0, 'x', 'entries'}" << QByteArray("not a table");
    QTest::newRow("a submenu without entries, after good entries")
        << "m = {0, 'x', {{1, 'a', 1}, {0, 'sub', {{1, 'b', 2}}}, {0, 'broken'}}}" << QByteArray("not a table");
    // 'action' is not a number, so the entry is read as a submenu, and its third value, 1, is then
    // not a table of entries.
    QTest::newRow("a kind that is no number is a submenu")
        << "m = {0, 'x', {{'action', 'a', 1}}}" << QByteArray("not a table");
    // The menu is its own first entry, so building it would never end without a depth limit.
    QTest::newRow("a menu that holds itself") << "m = {0, 'x', {}}\nm[3][1] = m" << QByteArray("nested too deeply");
}

// No action is registered, so the call has to fail without waiting for a choice. Comparing the
// count of all widgets also catches labels and submenus left from entries built before the broken
// one.
void tst_ScriptContextMenu::brokenDescriptionRaisesAfterTheMenuIsGone()
{
    QFETCH(QString, menu);
    QFETCH(QByteArray, error);

    QCOMPARE(m_script->run(menu), QByteArray());
    const int widgets = QApplication::allWidgets().size();
    const QByteArray message = m_script->run("w:__contextmenu(m)");
    QVERIFY2(message.contains(error), message.constData());
    QCOMPARE(QApplication::allWidgets().size(), widgets);
    QCOMPARE(menuCount(), 0);
}

void tst_ScriptContextMenu::noLivingWidgetNoMenu()
{
    QCOMPARE(m_script->run("m = {0, 'x', {{1, 'a', 1}}}"), QByteArray());
    // The method is taken from the metatable because nil and a bare table can't be called with
    // `w:`. The last case copies the widget's `__ref` into another table, which must not pass for
    // the widget. All three give no result and raise no error.
    for (const char* self : {"nil", "{}", "{__ref = w.__ref}"}) {
        QCOMPARE(m_script->value(QString("select('#', _G['widget.meta'].__contextmenu(%1, m))").arg(self)),
                 QByteArray("0"));
    }
    // With a living widget, a menu argument of the wrong type does raise an error.
    const QByteArray error = m_script->run("w:__contextmenu('menu')");
    QVERIFY2(error.contains("table expected"), error.constData());
    QCOMPARE(menuCount(), 0);
}

void tst_ScriptContextMenu::widgetClosedWhileMenuIsOpen()
{
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onTimer() self:__close() end\n"
                           "function C:onEnd() note('end') end\n"
                           "w = make(C)\n"
                           "m = {0, 'x', {{1, 'a', 1}}}"),
             QByteArray());
    QPointer<QWidget> widget = m_script->widget("w");
    whenMenuOpens([&](QMenu* menu) {
        QCOMPARE(m_script->run("w:__starttimer(10)"), QByteArray());
        // The timer fires in the event loop the open menu runs. Waiting for the pointer to clear
        // makes sure the widget is destroyed before the entry is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(widget.isNull(), kKelvoTestPatienceMs);
        clickEntry(menu, "a");
    });
    // The choice still reaches the script: "1 1" is one result, the id 1. The inner parentheses in
    // `tostring((...))` turn an empty result into nil, so a failure shows as "0 nil" and not as a
    // script error.
    QCOMPARE(m_script->value("(function(...) return select('#', ...) .. ' ' .. tostring((...)) end)"
                             "(w:__contextmenu(m))"),
             QByteArray("1 1"));
    QCOMPARE(m_script->logged(), QByteArray("end"));
}

// The widget goes while its own callback runs a menu: its number is free
// at once, so a widget the callback makes next takes it, and the rest of the
// callback finds nothing of the widget through the old table.
void tst_ScriptContextMenu::widgetGoneInsideItsOwnCallback()
{
    QCOMPARE(m_script->run("C = class(Widget)\n"
                           "function C:onTimer() self:__close() end\n"
                           "function C:onMousePress()\n"
                           "  note('menu', self:__contextmenu(m))\n"
                           "  later = make(Widget, nil, true)\n"
                           "  note(later.__ref == self.__ref, select('#', self:__size()))\n"
                           "end\n"
                           "w = make(C)\n"
                           "m = {0, 'x', {{1, 'a', 1}}}"),
             QByteArray());
    QPointer<QWidget> widget = m_script->widget("w");
    // The menu is taken whatever happens, so a failure ends the test.
    whenMenuOpens([&](QMenu* menu) {
        // A plain wait is used here because a failed QVERIFY would return from the action before
        // the click.
        if (m_script->run("w:__starttimer(10)").isEmpty())
            kelvoTestWaitFor([&] { return widget.isNull(); });
        clickEntry(menu, "a");
    });
    // The press runs `onMousePress` to its end, menu included, before this line returns.
    QTest::mousePress(widget, Qt::LeftButton);
    QVERIFY(widget.isNull());
    // Two notes joined by ';': the menu gave 1, then the new widget had the same number while
    // `__size` on the old table gave no result.
    QCOMPARE(m_script->logged(), QByteArray("menu 1;true 0"));
    QVERIFY(!m_script->object("w"));
    QVERIFY(m_script->object("later"));
    // The old table stays dead though its number is in use again: `w` gives no result, while
    // `later` gives one.
    QCOMPARE(m_script->value("select('#', w:__size()) .. ' ' .. select('#', later:__size())"), QByteArray("0 1"));
}

// Supplies `main()` with a QApplication, which the widgets need. The .moc include has to follow
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_ScriptContextMenu)

#include "tst_ScriptContextMenu.moc"
