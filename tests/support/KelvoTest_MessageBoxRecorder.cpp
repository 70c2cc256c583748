/*
 * Installs itself as the message box runner and answers from a queue, falling back to the default
 * answer when the queue is empty.
 */
#include "KelvoTest_MessageBoxRecorder.h"

#include "KelvoAnalystUi_MessageBoxHelper.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVariant>

namespace {

const char kHelperProperty[] = "KelvoAnalystUi_MessageBoxHelper";

} // namespace

KelvoTest_MessageBoxRecorder::KelvoTest_MessageBoxRecorder(bool defaultAnswer)
    : m_defaultAnswer(defaultAnswer)
{
    KelvoAnalystUi_MessageBoxHelper::setRunner(this);
}

KelvoTest_MessageBoxRecorder::~KelvoTest_MessageBoxRecorder()
{
    KelvoAnalystUi_MessageBoxHelper::setRunner(nullptr);
    // Cleared while the helper still exists, so the property never holds a dangling pointer.
    if (m_helper)
        qApp->setProperty(kHelperProperty, QVariant());
}

void KelvoTest_MessageBoxRecorder::publishHelper()
{
    m_helper.reset(new KelvoAnalystUi_MessageBoxHelper);
    // Converted to QObject* first, since a void* must be cast back to the very type it was made
    // from.
    void* helper = static_cast<QObject*>(m_helper.get());
    qApp->setProperty(kHelperProperty, QVariant(QMetaType::VoidStar, &helper));
}

QStringList KelvoTest_MessageBoxRecorder::texts() const
{
    QStringList result;
    for (const Box& box : m_boxes)
        result << box.text;
    return result;
}

bool KelvoTest_MessageBoxRecorder::run(const QString& text, bool withCancel, QWidget* parent)
{
    const Box box{text, withCancel, parent};
    m_boxes << box;
    // Taken before the hook runs: with true, false queued, this box gets true and one nested in
    // the hook gets false.
    const bool answer = m_queued.isEmpty() ? m_defaultAnswer : m_queued.takeFirst();
    if (m_onShow)
        m_onShow(box);
    return answer;
}
