#pragma once

#include <QByteArray>

class CommissioningReport;

// Paints a commissioning report into a PDF with Qt's own PDF writer, A4 portrait: the title page with the
// signature line, a page (or more) per hood, the summary table last. Only the layout lives here; what
// each page says comes from the report.
class ReportPdf
{
public:
    // The PDF's bytes; empty when the painter could not start.
    static QByteArray render(const CommissioningReport &report);
};
