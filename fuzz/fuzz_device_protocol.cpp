// The receive machine of the device protocol under whatever a line and a user
// can do: random chunks of bytes, random answers to the questions, menu
// commands, stalls, cancels and closed links in any order. No port: the
// commands go to a fake send and a block to an import that only counts.
//
// Checked after every step: nothing crashes; a block is imported at most once
// per "D" or "A" sent, and only with the announced length; the buffer never
// holds more than the block still lacks while one is awaited, and less than
// one whole reply otherwise (everything readable has been read).
#include "base/app_error.h"
#include "device/device_format.h"
#include "device/device_protocol.h"
#include "device/serial_port.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace
{

struct Run {
    ReceiveBuffer buffer;
    int blocksRequested = 0; // "D" or "A" sent
    int blocksImported = 0;
    bool importAllowed = false; // a block was requested and not yet imported
    qint32 lastRequestedBytes = 0;
    bool failImport = false;
    bool throwFromImport = false;
    bool failSend = false;
    DeviceProtocol protocol{buffer,
                            [this](const QByteArray &c) {
                                FUZZ_CHECK(c.size() == 1);
                                if (failSend)
                                    throw SerialPortError(QStringLiteral("fuzz: send refused"));
                                if (c == "D" || c == "A") {
                                    ++blocksRequested;
                                    importAllowed = true;
                                    lastRequestedBytes = protocol.pendingByteCount();
                                }
                            },
                            [this](const QByteArray &block) {
                                FUZZ_CHECK(importAllowed);
                                importAllowed = false;
                                ++blocksImported;
                                FUZZ_CHECK(block.size() == qsizetype(lastRequestedBytes) + 1);
                                if (throwFromImport)
                                    throw AppError(QStringLiteral("fuzz: import failed"));
                                return !failImport;
                            }};
};

void checkInvariants(const Run &r, bool everythingRead)
{
    FUZZ_CHECK(r.blocksImported <= r.blocksRequested);
    FUZZ_CHECK(r.buffer.count() >= 0 && r.buffer.count() <= ReceiveBuffer::kCapacity);
    if (r.protocol.downloadInProgress()) {
        // At the whole block it would have been taken.
        FUZZ_CHECK(r.buffer.count() <= qsizetype(r.protocol.pendingByteCount()));
        FUZZ_CHECK(r.protocol.pendingByteCount() >= 1);
    } else if (everythingRead) {
        // Whatever is left can only be the start of a reply still incomplete.
        FUZZ_CHECK(r.buffer.count() < deviceformat::kLongestReply);
        if (r.buffer.count() > 0 && r.protocol.staleBytesToDrop() == 0)
            FUZZ_CHECK(deviceformat::replyLength(quint8(r.buffer.peek(1).at(0))) > r.buffer.count());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    Run r;
    r.protocol.setAsk([&in](DeviceQuestion, qint64) { return in.ConsumeBool(); });
    r.protocol.onStallTimer = [](bool) {};

    while (in.remaining_bytes() > 0) {
        bool threw = false;
        const int step = in.ConsumeIntegralInRange<int>(0, 9);
        try {
            switch (step) {
            case 0:
            case 1:
            case 2: {
                // A chunk as the port delivers it; mostly short, sometimes a
                // whole block's worth.
                const size_t n = in.ConsumeIntegralInRange<size_t>(0, in.ConsumeBool() ? 8 : 2048);
                const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(n);
                r.buffer.append(
                    QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
                r.protocol.onPortReceived();
                break;
            }
            case 3: {
                // A count reply with a chosen length, so that blocks of a
                // size that can complete are asked for often.
                const bool all = in.ConsumeBool();
                const quint32 records = in.ConsumeIntegralInRange<quint32>(0, 40);
                const quint32 extra = in.ConsumeIntegralInRange<quint32>(0, 30);
                const quint32 bytes = records * deviceformat::kRecordSize + extra;
                const quint32 start = deviceformat::kFirstRecordPosition;
                const quint32 end = start + bytes;
                QByteArray reply;
                if (all)
                    reply = QByteArray::fromRawData("\x02", 1) + char(end) + char(end >> 8) + char(end >> 16);
                else
                    reply = QByteArray::fromRawData("\x01", 1) + char(start) + char(start >> 8) +
                            char(start >> 16) + char(end) + char(end >> 8) + char(end >> 16);
                r.buffer.append(reply);
                r.protocol.onPortReceived();
                break;
            }
            case 4:
                r.protocol.downloadNew();
                break;
            case 5:
                r.protocol.downloadAll();
                break;
            case 6:
                r.protocol.eraseAll();
                break;
            case 7:
                r.protocol.stalled();
                break;
            case 8:
                r.protocol.cancelDownload();
                break;
            case 9:
                switch (in.ConsumeIntegralInRange<int>(0, 3)) {
                case 0:
                    r.protocol.linkClosed();
                    break;
                case 1:
                    r.failImport = in.ConsumeBool();
                    break;
                case 2:
                    r.throwFromImport = in.ConsumeBool();
                    break;
                case 3:
                    r.failSend = in.ConsumeBool();
                    break;
                }
                break;
            }
        } catch (const AppError &) {
            // A port or import failure ends the action that raised it, and
            // bytes behind it wait for the next notification.
            threw = true;
        }
        // A notification reads all it can; after a failure the bytes behind
        // it wait for the next one, and a menu command reads nothing.
        const bool notification = step <= 3 || step == 7;
        checkInvariants(r, notification && !threw);
    }
    return 0;
}
