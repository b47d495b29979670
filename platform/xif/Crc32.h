#pragma once

#include <QByteArray>

// CRC-32 (IEEE 802.3, reflected, as zlib computes it) for the XFB checksum.
quint32 crc32(const QByteArray &data);
