#pragma once
// Realistic device blocks for the benchmarks: runs of track points along a
// smooth path, encoded by the simulator's record encoder.
#include <QByteArray>

namespace benchblock
{

// A block as the device sends it (a leading byte, then the records): runs of
// recordsPerRun points three seconds apart, the runs given the run offsets
// 1, 2, 3, ... (at most 255 runs, as the offset is one byte).
QByteArray realisticBlock(int records, int recordsPerRun);

} // namespace benchblock
