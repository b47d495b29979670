#pragma once

#include <QStringListModel>

// The lines of the error list lst_Errors. Before a line is added, a list of more than 150 lines loses its
// oldest line, so the list never holds more than 151 lines.
class ErrorList : public QStringListModel
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 151;

    using QStringListModel::QStringListModel;

    // Adds a line at the end and returns its row, which the list box selects.
    int addLine(const QString &line);
};
