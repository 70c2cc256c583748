#include "IndentureRunner.h"

bool runIndentureDialog(QWidget*, const QString&, int, const IndentureInfo&)
{
    return false;
}
