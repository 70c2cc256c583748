/*
 * Publishes itself as a property of the application object, keeps each message it is called with
 * and returns the answer fixed at construction.
 */
#include "KelvoTest_ProgramBoxes.h"

#include <QCoreApplication>
#include <QVariant>

namespace {

const char kHelperProperty[] = "KelvoAnalystUi_MessageBoxHelper";

} // namespace

KelvoTest_ProgramBoxes::KelvoTest_ProgramBoxes(bool answer)
    : m_answer(answer)
{
    // The cast to QObject comes first, so that the void pointer holds the address of that base.
    void* helper = static_cast<QObject*>(this);
    qApp->setProperty(kHelperProperty, QVariant(QMetaType::VoidStar, &helper));
}

KelvoTest_ProgramBoxes::~KelvoTest_ProgramBoxes()
{
    // An invalid variant removes the property, so no pointer to the destroyed object stays behind.
    qApp->setProperty(kHelperProperty, QVariant());
}

QStringList KelvoTest_ProgramBoxes::texts() const
{
    QStringList result;
    for (const Box& box : m_boxes)
        result << box.text;
    return result;
}

bool KelvoTest_ProgramBoxes::showMessage(const QString& text, bool withCancel, QWidget* over)
{
    m_boxes.append({text, withCancel, over});
    return m_answer;
}
