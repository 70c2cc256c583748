/*
 * Creates a QShortcut for each key on the given window and tags it with a number in its "func"
 * property. Both shortcuts lead to one slot, which reads the tag from sender() and acts on the
 * dispatcher's current window.
 */
#include "KelvoAnalyst_ShortcutHelper.h"

#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_DispatcherUi.h"
#include "KelvoAnalyst_FocusMerpHelper.h"

#include <QShortcut>

namespace {

enum ShortcutKey { KeyF5 = 0, KeyEscape = 1 };

} // namespace

KelvoAnalyst_ShortcutHelper::KelvoAnalyst_ShortcutHelper(QWidget* window)
    : QObject(window)
{
    const struct
    {
        const char* keys;
        int func;
    } shortcuts[] = {{"F5", KeyF5}, {"ESC", KeyEscape}};
    for (const auto& entry : shortcuts) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.keys)), window);
        shortcut->setContext(Qt::WindowShortcut);
        // Needed on each shortcut: a missing property reads as 0 in the slot, which is KeyF5.
        shortcut->setProperty("func", entry.func);
        connect(shortcut, &QShortcut::activated, this, &KelvoAnalyst_ShortcutHelper::slot_ShortcutActivated);
    }
}

void KelvoAnalyst_ShortcutHelper::slot_ShortcutActivated()
{
    // Null when the slot is called directly instead of through a signal; there is no tag to read
    // then.
    const QObject* shortcut = sender();
    KelvoAnalyst_DispatcherUi* window = KelvoAnalyst_DispatcherUi::current();
    if (!shortcut || !window)
        return;
    switch (shortcut->property("func").toInt()) {
    case KeyF5: {
        QWidget* page = window->currentPage();
        // A chart page switches itself; the quote table goes through the dispatcher, and on other
        // pages F5 does nothing.
        if (auto* charts = qobject_cast<KelvoAnalystLua_GraphWindow*>(page))
            charts->changeKlineOrFenshi();
        else if (qobject_cast<KelvoAnalystUi_TrendWindow*>(page) && KelvoAnalyst_FocusMerpHelper::currentOrFirstMerp())
            window->execFunc(FUNC_FENSHI, QVariant(0));
        break;
    }
    case KeyEscape:
        window->execFunc(FUNC_RETURN, QVariant(0));
        break;
    default:
        break;
    }
}
