#pragma once
// Our own reader of FIT activity files. No Debian package decodes FIT, and
// the vendor's SDK may not be shipped with free software; the protocol's
// published layout is all this needs.
#include "runs/run_import.h"

#include <QByteArrayView>
#include <cstdint>

namespace formats
{

// FIT's CRC-16 (polynomial 0xA001, nibble table) of `data` continued from `crc`.
std::uint16_t fitCrc(QByteArrayView data, std::uint16_t crc = 0);

// Hands the record messages of a FIT activity (or course) file to `sink`: one activity
// per session when the file has several, else one for the whole file.
// Each activity's sport is its session's, else the sport message's; an
// activity of a file that names neither gets no setSport call. A record's
// cadence (with its fractional cadence), power and temperature go with its
// point; each lap message is a lap of the activity whose time span holds
// its start, as the file has it (overlapping or outside the points too).
// Definition and data messages in either byte order, compressed timestamp
// headers, developer fields skipped by their declared size, invalid values
// as missing; the header's and the file's CRC are checked, and chained files
// are read one after the other.
// Throws AppError (DataFormat) for a damaged, truncated or non-activity file.
void decodeFit(QByteArrayView data, runimport::ActivitySink &sink);

// The first 12 bytes of `head` look like a FIT file header.
bool looksLikeFit(QByteArrayView head);

} // namespace formats
