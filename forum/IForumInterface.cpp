#include "IForumInterface.h"

int IForumInterface::command(QString cmd, const QVariant& value)
{
    // This build has no forum page: there is nothing to refresh.
    Q_UNUSED(cmd);
    Q_UNUSED(value);
    return 0;
}

QWidget* IForumInterface::createWidget(QWidget* parent)
{
    Q_UNUSED(parent);
    return nullptr;
}
