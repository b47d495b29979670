#pragma once

#include <QList>
#include <QString>
#include <array>

class QLineEdit;

// The controller's 53 data points: 3 input network variables, 13 output network variables and
// 37 configuration properties, all of the functional block "Monitor". Each is bound to one hidden
// raw text field of the device window, which holds its value text as the object server formats it.

enum class NvCpKind { Nvi, Nvo, Cp };

// "NVI", "NVO" or "CP".
QString kindText(NvCpKind kind);

struct NvCpRecord
{
    QString name; // device name of the variable, or the CP's type name
    NvCpKind kind = NvCpKind::Cp;
    QString objectName;            // functional block: "Monitor"
    int monitorTag = 0;            // network variables: index + 1; CPs: 0
    QLineEdit *rawField = nullptr; // not owned
    int lnsKey = 0;                // network variables: index + 3; CPs: 0x10000000 + position
    QString typeName;              // descriptive only
    QString lastValue;             // last text read from or written to the device
    QString programName;           // "Zephyrax01"
};

// The raw fields of the device window, in the order of their control arrays.
struct RawFields
{
    QList<QLineEdit *> nvi; // txtNvi(0..2)
    QList<QLineEdit *> nvo; // txtNvo(0..12)
    QList<QLineEdit *> cp;  // txtCp(0..36)
};

class NvCpTable
{
public:
    static constexpr int Count = 53;
    static constexpr int FirstNvo = 3;
    static constexpr int FirstCp = 16;
    static constexpr int NvCount = FirstCp;
    static constexpr int CpCount = Count - FirstCp;

    NvCpTable();

    // Fills every field of all records but lastValue, binding each record to its raw field.
    void init(const RawFields &fields);

    NvCpRecord &operator[](int index) { return m_records[static_cast<size_t>(index)]; }
    const NvCpRecord &operator[](int index) const { return m_records[static_cast<size_t>(index)]; }
    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

    // Index of the first record with this monitor tag, or -1.
    int indexOfMonitorTag(int tag) const;
    // Index of the record with this name (exact), or -1.
    int indexOfName(const QString &name) const;

    // Position of a record's raw field in its control array (txtNvi, txtNvo or txtCp).
    static int rawPosition(int index);
    // Table index of the CP raw field txtCp(position).
    static int indexOfCp(int position) { return FirstCp + position; }

private:
    std::array<NvCpRecord, Count> m_records;
};

// The process-wide table.
NvCpTable &theNvCpTable();
