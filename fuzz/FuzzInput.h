#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// A fuzzer's input split into fields: the bytes up to each NUL byte, the last field running to the
// end. Harnesses that need several texts (a section, a key, a value, a file) take them in order.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size);

    // The next field; empty once the input is used up.
    QByteArray field();
    // Everything not taken yet, NUL bytes included.
    QByteArray rest();
    bool atEnd() const { return m_pos >= m_data.size(); }

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
};
