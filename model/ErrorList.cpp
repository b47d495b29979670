/*
 * Appends error lines, first dropping the oldest row at 151.
 */
#include "ErrorList.h"

int ErrorList::addLine(const QString &line)
{
    if (rowCount() > MaxLines - 1)
        removeRows(0, 1);
    const int row = rowCount();
    insertRows(row, 1);
    setData(index(row), line);
    return row;
}
