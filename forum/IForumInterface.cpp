#include "IForumInterface.h"

int IForumInterface::command(QString cmd, const QVariant& value)
{
    // The forum page is not part of this build yet: there is nothing to refresh.
    Q_UNUSED(cmd);
    Q_UNUSED(value);
    return 0;
}
