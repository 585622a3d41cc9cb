#pragma once
// The worked example of the device record format, written out byte by byte
// so that the decoder, the import and the command-line tool are checked
// against the bytes themselves and not against our encoder.
#include <QByteArray>

namespace testsupport
{

// Two records of one run at 21.5.2011 7:05:09, 49°11.23456' N 16°13.57912' E,
// 287.5 m, heart rate 140, run offset 1; the first gives its speed as
// 5.432 knots (flags bit 0 clear), the second as 12.34 knots (bit 0 set).
inline const QByteArray kExampleRecord1 =
    QByteArray::fromHex("07 05 09 49 11 23 45 60 01 61 35 79 12 54 32 21 05 11 28 75 00 8C 01");
inline const QByteArray kExampleRecord2 =
    QByteArray::fromHex("07 05 09 49 11 23 45 60 01 61 35 79 12 12 34 21 05 11 28 75 01 8C 01");

// The 47-byte block the device sends for them: a leading byte 0, then the
// two records.
inline const QByteArray kExampleBlock = QByteArray(1, '\0') + kExampleRecord1 + kExampleRecord2;

} // namespace testsupport
