/*
 * Splits a fuzzer's bytes into NUL-separated fields taken in order; field and rest share one
 * cursor that each call moves forward.
 */
#include "FuzzInput.h"

FuzzInput::FuzzInput(const uint8_t *data, size_t size)
    : m_data(reinterpret_cast<const char *>(data), qsizetype(size))
{}

QByteArray FuzzInput::field()
{
    if (atEnd())
        return QByteArray();
    qsizetype end = m_data.indexOf('\0', m_pos);
    if (end < 0)
        end = m_data.size();
    const QByteArray field = m_data.mid(m_pos, end - m_pos);
    // Steps past the NUL; for the last field end equals the size, so the cursor lands past the end
    // and atEnd then holds.
    m_pos = end + 1;
    return field;
}

QByteArray FuzzInput::rest()
{
    const QByteArray rest = atEnd() ? QByteArray() : m_data.mid(m_pos);
    m_pos = m_data.size();
    return rest;
}
