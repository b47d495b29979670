#include "NvCpTable.h"

namespace {
struct DataPoint
{
    const char *name;
    NvCpKind kind;
    int monitorTag;
    int lnsKey;
    const char *typeName;
};

// The device's data points in table order; the index is the Tag of the raw field.
constexpr DataPoint kDataPoints[NvCpTable::Count] = {
    {"nviMode", NvCpKind::Nvi, 1, 3, "SNVT_state"},                                       // 0
    {"nviMode_prio", NvCpKind::Nvi, 2, 4, "SNVT_switch"},                                 // 1
    {"nviSimultan_lev", NvCpKind::Nvi, 3, 5, "#9000B3500A040440[3].UNVT_simultanLev"},    // 2
    {"nvoMode_FB", NvCpKind::Nvo, 4, 6, "SNVT_state"},                                    // 3
    {"nvoMode_act", NvCpKind::Nvo, 5, 7, "SNVT_state"},                                   // 4
    {"nvoState", NvCpKind::Nvo, 6, 8, "SNVT_state"},                                      // 5
    {"nvoVolt_AI", NvCpKind::Nvo, 7, 9, "#9000B3500A040440[3].UNVT_voltAI"},              // 6
    {"nvoVolt_AO", NvCpKind::Nvo, 8, 10, "#9000B3500A040440[3].UNVT_voltAO"},             // 7
    {"nvoVolt_MDT", NvCpKind::Nvo, 9, 11, "#9000B3500A040440[3].UNVT_voltMDT"},           // 8
    {"nvoVolt_MDT_zero", NvCpKind::Nvo, 10, 12, "#9000B3500A040440[3].UNVT_voltMDTzero"}, // 9
    {"nvoAlarm_V", NvCpKind::Nvo, 11, 13, "SNVT_switch"},                                 // 10
    {"nvoV_act", NvCpKind::Nvo, 12, 14, "SNVT_flow#SI"},                                  // 11
    {"nvoV_set", NvCpKind::Nvo, 13, 15, "SNVT_flow#SI"},                                  // 12
    {"nvoSimultan_Vset", NvCpKind::Nvo, 14, 16, "SNVT_flow#SI"},                          // 13
    {"nvoVeloc_act", NvCpKind::Nvo, 15, 17, "SNVT_speed_mil#SI"},                         // 14
    {"nvoVeloc_set", NvCpKind::Nvo, 16, 18, "SNVT_speed_mil#SI"},                         // 15
    {"UCPTconfigDI1", NvCpKind::Cp, 0, 0x10000000, "UCPTconfigDI1"},                      // 16
    {"UCPTconfigDI2", NvCpKind::Cp, 0, 0x10000001, "UCPTconfigDI2"},                      // 17
    {"UCPTconfigDO", NvCpKind::Cp, 0, 0x10000002, "UCPTconfigDO"},                        // 18
    {"UCPTmodeChange", NvCpKind::Cp, 0, 0x10000003, "UCPTmodeChange"},                    // 19
    {"UCPTvoltMax", NvCpKind::Cp, 0, 0x10000004, "UCPTvoltMax"},                          // 20
    {"UCPTvoltMin", NvCpKind::Cp, 0, 0x10000005, "UCPTvoltMin"},                          // 21
    {"UCPTvelocMax", NvCpKind::Cp, 0, 0x10000006, "UCPTvelocMax"},                        // 22
    {"UCPTvelocMin", NvCpKind::Cp, 0, 0x10000007, "UCPTvelocMin"},                        // 23
    {"UCPTcOnboard", NvCpKind::Cp, 0, 0x10000008, "UCPTcOnboard"},                        // 24
    {"UCPTactuatorMax", NvCpKind::Cp, 0, 0x10000009, "UCPTactuatorMax"},                  // 25
    {"UCPTactuatorMin", NvCpKind::Cp, 0, 0x1000000a, "UCPTactuatorMin"},                  // 26
    {"UCPTconfigAlarm", NvCpKind::Cp, 0, 0x1000000b, "UCPTconfigAlarm"},                  // 27
    {"UCPTalarmTime", NvCpKind::Cp, 0, 0x1000000c, "UCPTalarmTime"},                      // 28
    {"UCPTalarmDelayV", NvCpKind::Cp, 0, 0x1000000d, "UCPTalarmDelayV"},                  // 29
    {"UCPTconfigObserve", NvCpKind::Cp, 0, 0x1000000e, "UCPTconfigObserve"},              // 30
    {"UCPTvTol", NvCpKind::Cp, 0, 0x1000000f, "UCPTvTol"},                                // 31
    {"UCPTvelocLimit", NvCpKind::Cp, 0, 0x10000010, "UCPTvelocLimit"},                    // 32
    {"UCPTvelocTol", NvCpKind::Cp, 0, 0x10000011, "UCPTvelocTol"},                        // 33
    {"UCPTvOutTol", NvCpKind::Cp, 0, 0x10000012, "UCPTvOutTol"},                          // 34
    {"UCPTconfigControl", NvCpKind::Cp, 0, 0x10000013, "UCPTconfigControl"},              // 35
    {"UCPTlimitOpen", NvCpKind::Cp, 0, 0x10000014, "UCPTlimitOpen"},                      // 36
    {"UCPTlimitClose", NvCpKind::Cp, 0, 0x10000015, "UCPTlimitClose"},                    // 37
    {"UCPTstepOF", NvCpKind::Cp, 0, 0x10000016, "UCPTstepOF"},                            // 38
    {"UCPTstepCF", NvCpKind::Cp, 0, 0x10000017, "UCPTstepCF"},                            // 39
    {"UCPTstepOS", NvCpKind::Cp, 0, 0x10000018, "UCPTstepOS"},                            // 40
    {"UCPTstepCS", NvCpKind::Cp, 0, 0x10000019, "UCPTstepCS"},                            // 41
    {"UCPTtimeLoop", NvCpKind::Cp, 0, 0x1000001a, "UCPTtimeLoop"},                        // 42
    {"UCPTtimeOpen", NvCpKind::Cp, 0, 0x1000001b, "UCPTtimeOpen"},                        // 43
    {"UCPTtimeClose", NvCpKind::Cp, 0, 0x1000001c, "UCPTtimeClose"},                      // 44
    {"UCPTsetVeloc", NvCpKind::Cp, 0, 0x1000001d, "UCPTsetVeloc"},                        // 45
    {"UCPTsetVmax", NvCpKind::Cp, 0, 0x1000001e, "UCPTsetVmax"},                          // 46
    {"UCPTsetVmin", NvCpKind::Cp, 0, 0x1000001f, "UCPTsetVmin"},                          // 47
    {"UCPTsetVreduced", NvCpKind::Cp, 0, 0x10000020, "UCPTsetVreduced"},                  // 48
    {"UCPTsetVemerg", NvCpKind::Cp, 0, 0x10000021, "UCPTsetVemerg"},                      // 49
    {"UCPTvEmergResTm", NvCpKind::Cp, 0, 0x10000022, "UCPTvEmergResTm"},                  // 50
    {"UCPTmotionDelay", NvCpKind::Cp, 0, 0x10000023, "UCPTmotionDelay"},                  // 51
    {"UCPTversion", NvCpKind::Cp, 0, 0x10000024, "UCPTversion"},                          // 52
};
} // namespace

QString kindText(NvCpKind kind)
{
    switch (kind) {
    case NvCpKind::Nvi:
        return QStringLiteral("NVI");
    case NvCpKind::Nvo:
        return QStringLiteral("NVO");
    case NvCpKind::Cp:
        return QStringLiteral("CP");
    }
    return QString();
}

NvCpTable::NvCpTable()
{
    init(RawFields{});
}

void NvCpTable::init(const RawFields &fields)
{
    for (int index = 0; index < Count; ++index) {
        const DataPoint &point = kDataPoints[index];
        NvCpRecord &record = m_records[static_cast<size_t>(index)];
        record.name = QString::fromLatin1(point.name);
        record.kind = point.kind;
        record.objectName = QStringLiteral("Monitor");
        record.monitorTag = point.monitorTag;
        record.lnsKey = point.lnsKey;
        record.typeName = QString::fromLatin1(point.typeName);
        record.programName = QStringLiteral("Zephyrax01");

        const QList<QLineEdit *> &array = point.kind == NvCpKind::Nvi   ? fields.nvi
                                          : point.kind == NvCpKind::Nvo ? fields.nvo
                                                                        : fields.cp;
        const int position = rawPosition(index);
        record.rawField = position < array.size() ? array[position] : nullptr;
    }
}

int NvCpTable::indexOfMonitorTag(int tag) const
{
    for (int index = 0; index < Count; ++index) {
        if (m_records[static_cast<size_t>(index)].monitorTag == tag)
            return index;
    }
    return -1;
}

int NvCpTable::indexOfName(const QString &name) const
{
    for (int index = 0; index < Count; ++index) {
        if (m_records[static_cast<size_t>(index)].name == name)
            return index;
    }
    return -1;
}

int NvCpTable::rawPosition(int index)
{
    if (index < FirstNvo)
        return index;
    if (index < FirstCp)
        return index - FirstNvo;
    return index - FirstCp;
}

NvCpTable &theNvCpTable()
{
    static NvCpTable table;
    return table;
}
