#include "PlugInSettings.h"

#include "FlowUnit.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/SettingsFolders.h"
#include "platform/profile/ProfileFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <limits>
#include <optional>

namespace {

qint16 g_flowUnit = 0;
QString g_flowUnitNote;

// The number at the start of the text (optional sign, digits, optional "." and fraction), rounded to the
// nearest whole number with ties to even. Worked on the decimal digits, so "2.5" is exactly a tie.
std::optional<qint64> leadingNumberRounded(const QString &text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-')))
        negative = text.at(pos++) == QLatin1Char('-');
    const auto isDigit = [&](qsizetype at) {
        return at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };

    qint64 whole = 0;
    bool anyDigit = false;
    for (; isDigit(pos); ++pos) {
        anyDigit = true;
        whole = whole * 10 + (text.at(pos).unicode() - '0');
        if (whole > std::numeric_limits<qint32>::max())
            return std::nullopt; // far beyond any unit; treated as no number
    }
    // The fraction only matters as below, at or above one half.
    int fractionVersusHalf = -1; // -1 below, 0 exactly half, 1 above
    if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        if (isDigit(pos)) {
            anyDigit = true;
            const int firstDigit = text.at(pos).unicode() - '0';
            bool restNonZero = false;
            for (++pos; isDigit(pos); ++pos)
                restNonZero = restNonZero || text.at(pos) != QLatin1Char('0');
            if (firstDigit > 5 || (firstDigit == 5 && restNonZero))
                fractionVersusHalf = 1;
            else if (firstDigit == 5)
                fractionVersusHalf = 0;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (fractionVersusHalf > 0 || (fractionVersusHalf == 0 && whole % 2 == 1))
        ++whole;
    return negative ? -whole : whole;
}

} // namespace

QString IniFileName()
{
    return SettingsFolders::userFolder() + QLatin1Char('/') +
           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
}

QString SiteIniFileName()
{
    return SettingsFolders::siteFolder() + QLatin1Char('/') + QFileInfo(IniFileName()).fileName();
}

QString settingSource(const QString &userFile, const QString &siteFile, const QString &section,
                      const QString &key)
{
    // No value holds a line break, so this default says "no such key".
    const QString missing = QStringLiteral("\n");
    for (const QString &file : {userFile, siteFile})
        if (ProfileFile::readString(file, section, key, missing) != missing)
            return file;
    return userFile;
}

QString readSetting(const QString &section, const QString &key, const QString &defaultValue)
{
    return ProfileFile::readString(settingSource(IniFileName(), SiteIniFileName(), section, key), section,
                                   key, defaultValue);
}

QString technicianName()
{
    return readSetting(QStringLiteral("main"), QStringLiteral("technician"), QString()).trimmed();
}

QString technicianName(const QString &iniFile)
{
    return ProfileFile::readString(iniFile, QStringLiteral("main"), QStringLiteral("technician"), QString())
        .trimmed();
}

bool writeSetting(const QString &section, const QString &key, const QString &value, QString *error)
{
    return writeSetting(IniFileName(), section, key, value, error);
}

std::optional<ProfileText> loadSettingsForChange(const QString &iniFile, QString *error)
{
    // The user's settings folder is made on the first write; any other folder must exist.
    if (QFileInfo(iniFile).absolutePath() == QDir::cleanPath(SettingsFolders::userFolder()) &&
        !SettingsFolders::makeUserFolder(error))
        return std::nullopt;
    QString reason;
    std::optional<ProfileText> text = ProfileFile::load(iniFile, &reason);
    if (!text && error)
        *error = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(iniFile), reason);
    return text;
}

bool storeSettings(const QString &iniFile, const ProfileText &text, QString *error)
{
    QString reason;
    if (AtomicFile::write(iniFile, text.bytes(), &reason))
        return true;
    if (error)
        *error = QStringLiteral("%1 was not written: %2").arg(QDir::toNativeSeparators(iniFile), reason);
    return false;
}

bool writeSetting(const QString &iniFile, const QString &section, const QString &key, const QString &value,
                  QString *error)
{
    std::optional<ProfileText> text = loadSettingsForChange(iniFile, error);
    if (!text)
        return false;
    if (!text->write(section, key, value)) {
        if (error)
            *error = QStringLiteral("%1 was not written: the value cannot be stored in it")
                         .arg(QDir::toNativeSeparators(iniFile));
        return false;
    }
    return storeSettings(iniFile, *text, error);
}

qint16 readFlowUnit(const QString &iniFile)
{
    const QString text = ProfileFile::readString(iniFile, QStringLiteral("main"), QStringLiteral("unit"),
                                                 QStringLiteral("0"), 255);
    const std::optional<qint64> number = leadingNumberRounded(text);
    if (!number || *number < std::numeric_limits<qint16>::min() ||
        *number > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(*number);
}

void loadStartupSettings()
{
    // The user's choice, else the site's: the note names the file the value came from.
    const QString ini =
        settingSource(IniFileName(), SiteIniFileName(), QStringLiteral("main"), QStringLiteral("unit"));
    const qint16 stored = readFlowUnit(ini);
    g_flowUnitNote.clear();
    g_flowUnit = stored;
    if (stored == LitresPerSecond || stored == CubicMetresPerHour || stored == CubicFeetPerMinute)
        return;
    // Another number would leave every flow field and unit label empty without a word.
    g_flowUnit = LitresPerSecond;
    g_flowUnitNote = QStringLiteral("The flow unit %1 in %2 (section \"main\", key \"unit\") is not 0, 1 or "
                                    "2; flows are shown in l/s")
                         .arg(stored)
                         .arg(ini);
    qWarning().noquote() << g_flowUnitNote;
}

QString flowUnitNote()
{
    return g_flowUnitNote;
}

qint16 flowUnit()
{
    return g_flowUnit;
}

void setFlowUnit(qint16 unit)
{
    g_flowUnit = unit;
}
