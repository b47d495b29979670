#pragma once

#include <QString>

// Makes the compiled form (XFB) of a XIF with the converter XIF32BIN of the LonWorks folder.
class XifConverter
{
public:
    // The XIF path once its XFB exists beside it. When the XFB is missing the converter is started with
    // the XIF and XFB paths as its two arguments and waited for while events run, at most timeoutMs();
    // a converter that is still running then is stopped. Without an XFB afterwards the box "The file
    // <xfb> could not be found." (error icon, title "Cannot Export Database") is shown, with the
    // converter's own reason below it (its last line on standard error, its exit code, that it is
    // missing or was stopped), and the result is empty. A XIF that does not exist is given back
    // unchanged (the import then reports it).
    static QString ConvertXif(const QString &xifPath);

    // How long the converter may run (default one minute).
    static int timeoutMs();
    static void setTimeoutMs(int ms);

    // "<LonWorks Path>/bin/XIF32BIN", or empty when "LonWorks Path" is not set.
    static QString converterPath();
    static QString missingTitle() { return QStringLiteral("Cannot Export Database"); }
};
