#pragma once

#include <QString>

// The names LNS gives to command ids and object class ids, as command registration shows them.
class CommandNames
{
public:
    // "Configure" for 13, "Register" for 50, ...; other ids give "Custom command <id>".
    static QString CommandName(qint32 commandId);
    // "Application Device" for 7, ...; ids without a name give "Custom ID = " and the id with a leading
    // blank when it is not negative ("Custom ID =  49").
    static QString ObjectTypeName(qint16 objectClassId);
};
