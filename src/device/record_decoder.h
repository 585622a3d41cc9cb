#pragma once
// Decoding of one 23-byte device record. Everything here is a pure function of
// the bytes, so the decoder can be tested and fuzzed without a track file.
#include "device/device_format.h"
#include "store/track_point.h"

#include <QtGlobal>
#include <span>

// The values of one device record as the device wrote them. Date and time are
// kept as plain numbers: the device does not validate its binary-coded digits,
// so a damaged record may name hour 25 or month 13, and it is the caller who
// decides what to do with such a record (see isPossibleRecord).
struct DeviceRecord {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int day = 0;
    int month = 0;
    int year = 0;         // 2000 + the two digits of the record
    double latitude = 0;  // degrees north, rounded to 7 decimals
    double longitude = 0; // degrees east, rounded to 7 decimals
    // The minutes of each angle as written, in hundred-thousandths: a
    // damaged record may give 60 or more, which the degrees above hide.
    int latitudeMinutesE5 = 0;
    int longitudeMinutesE5 = 0;
    double altitude = 0; // metres, one decimal
    double speedKmh = 0; // knots * 1.852, not rounded
    int heartRate = 0;   // 0..255
    int runOffset = 0;   // 0..255, added to the highest stored run number

    bool operator==(const DeviceRecord &) const = default;
};

// Decodes the 23 bytes. A nibble above 9 counts with its value (10..15) in
// every binary-coded field; nothing is rejected here.
DeviceRecord decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize> record);

// True when day, month and year form a calendar date and hours, minutes and
// seconds a time of day (hour < 24, minute < 60, second < 60).
bool hasPossibleDateTime(const DeviceRecord &record);

// True when both angles have fewer than 60 minutes, the latitude is 90
// degrees at most and the longitude 180 at most.
bool hasPossiblePosition(const DeviceRecord &record);

// A record the device can have written: a possible date, time of day and
// position. Anything else is a damaged record, or bytes that are no device
// record at all.
bool isPossibleRecord(const DeviceRecord &record);

// The track point made of a decoded record. The record must be possible
// (isPossibleRecord); otherwise datum or cas may be invalid.
TrackPoint toTrackPoint(const DeviceRecord &record, qint32 id, qint32 run);

// Rounds to the nearest multiple of 0.0000001 degree, an exact half going to
// the even neighbour (multiply by 1e7, round under the default rounding mode,
// divide by 1e7).
double roundTo7Decimals(double degrees);
