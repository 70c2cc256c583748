/*
 * Counts the boxes that are open, refuses a call when too many are, and otherwise hands it to the
 * installed runner or the program's own box.
 */
#include "KelvoAnalystUi_MessageBoxHelper.h"

#include "KelvoAnalystUi_MessageBox.h"
#include "KelvoAnalystUi_MessageBoxRunner.h"
#include "KelvoLogging.h"

#include <QDebug>
#include <QWidget>

namespace {

const int kMaxOpenBeforeRefusal = 10;

KelvoAnalystUi_MessageBoxRunner* g_runner = nullptr;

} // namespace

KelvoAnalystUi_MessageBoxHelper::KelvoAnalystUi_MessageBoxHelper(QObject* parent)
    : QObject(parent)
{
}

bool KelvoAnalystUi_MessageBoxHelper::showMessage(const QString& text, bool withCancel, QWidget* over)
{
    // Tested before this call adds itself: with 10 open an eleventh still shows, with 11 the call
    // is refused.
    if (m_openBoxes > kMaxOpenBeforeRefusal) {
        qCDebug(lcShell).noquote() << QStringLiteral("弹的框框太多了,可能程序有问题,请仔细检查!!");
        return false;
    }
    QWidget* window = qobject_cast<QWidget*>(parent());
    // Raised before the modal loop starts, because nested calls arrive while it runs.
    ++m_openBoxes;
    const bool accepted = g_runner ? g_runner->run(text, withCancel, over ? over : window)
                                   : KelvoAnalystUi_MessageBox::ask(text, withCancel, window, over);
    --m_openBoxes;
    return accepted;
}

void KelvoAnalystUi_MessageBoxHelper::setRunner(KelvoAnalystUi_MessageBoxRunner* runner)
{
    g_runner = runner;
}
