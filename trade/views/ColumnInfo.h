#pragma once

#include <QString>

// One configured column of a trade table: header text, position, initial
// width, hidden flag, the text of the row buttons it holds (empty for a text
// column) and the key the window finds it by.
struct ColumnInfo
{
    QString ColumnName;
    int index = 0;
    int Columnwidth = 0;
    int hide = 0;
    QString BtnName;
    QString key;
};
