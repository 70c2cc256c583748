/*
 * Reaches the message box through a QObject pointer held as void* in an application property and a
 * call by method name, so this code needs no window class. The deferred call from later() ends in
 * show() too.
 */
#include "ProgramMessageBox.h"

#include "KelvoLogging.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace ProgramMessageBox {

bool show(const QString& text, bool withCancel, QWidget* over)
{
    const QVariant published = qApp ? qApp->property("KelvoAnalystUi_MessageBoxHelper") : QVariant();
    auto* helper = published.isValid() ? static_cast<QObject*>(published.value<void*>()) : nullptr;
    bool accepted = false;
    if (!helper
        || !QMetaObject::invokeMethod(helper, "showMessage", Qt::DirectConnection, Q_RETURN_ARG(bool, accepted),
                                      Q_ARG(QString, text), Q_ARG(bool, withCancel), Q_ARG(QWidget*, over))) {
        qCWarning(lcCommon) << "no message box to show a message in";
        return false;
    }
    return accepted;
}

std::function<void()> later(const QString& text, QWidget* over)
{
    // The QPointer turns null if the window is destroyed before the call runs.
    const QPointer<QWidget> window(over);
    return [text, window] { show(text, false, window); };
}

} // namespace ProgramMessageBox
