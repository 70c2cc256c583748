#include "KelvoTest_MessageBoxRecorder.h"

#include "KelvoAnalystUi_MessageBoxHelper.h"

#include <QStringList>

KelvoTest_MessageBoxRecorder::KelvoTest_MessageBoxRecorder(bool defaultAnswer)
    : m_defaultAnswer(defaultAnswer)
{
    KelvoAnalystUi_MessageBoxHelper::setRunner(this);
}

KelvoTest_MessageBoxRecorder::~KelvoTest_MessageBoxRecorder()
{
    KelvoAnalystUi_MessageBoxHelper::setRunner(nullptr);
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
    const bool answer = m_queued.isEmpty() ? m_defaultAnswer : m_queued.takeFirst();
    if (m_onShow)
        m_onShow(box);
    return answer;
}
