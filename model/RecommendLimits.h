#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <optional>

// The recommended limit shown for "limit open :" and "limit close :" on the "Control" page: the largest
// whole number not above 2 x (P / 100 x V + C), with V the volume flow max (leading number of its field,
// read with "."), C 4 l/s in the display unit and P the control volume flow tolerance in % (read in the
// regional format). std::nullopt when P is not a number: the recommend fields keep their text.
std::optional<QString> RecommendLimits(const QString &volumeFlowMaxText, const QString &toleranceText,
                                       qint16 flowUnit, const QLocale &locale = QLocale::system());
