#include "ModeText.h"

#include "BitList.h"

namespace {
constexpr int kItems = 16;
}

const QStringList &ModeText::names()
{
    static const QStringList list{QStringLiteral("day operation"), QStringLiteral("reduced operation"),
                                  QStringLiteral("emergency operation"), QStringLiteral("close"),
                                  QStringLiteral("open")};
    return list;
}

QString ModeText::none()
{
    return QStringLiteral("---");
}

QString ModeText::rightHandForm(int mode)
{
    return BitList::oneHot(kItems, kItems - mode);
}

QString ModeText::leftHandForm(int mode)
{
    return BitList::oneHot(kItems, 1 + mode);
}

QString ModeText::modeText(const QString &bitList, Forms forms)
{
    for (int mode = 0; mode < ModeCount; ++mode) {
        if (bitList == rightHandForm(mode) || (forms == Forms::Both && bitList == leftHandForm(mode)))
            return names().at(mode);
    }
    return none();
}

int ModeText::indexOf(const QString &modeText)
{
    return static_cast<int>(names().indexOf(modeText));
}

QString ModeText::priorityText(const QString &rawText)
{
    return rawText.endsWith(u'1') ? QStringLiteral("LON") : QStringLiteral("DI");
}
