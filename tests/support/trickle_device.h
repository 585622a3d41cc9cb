#pragma once
// Bytes handed out a few at a time, as a pipe or a slow disk may: a reader
// that keeps its own buffer then meets every token cut at every place.
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstring>

class TrickleDevice : public QIODevice
{
  public:
    TrickleDevice(QByteArray data, qint64 step) : m_data(std::move(data)), m_step(std::max<qint64>(step, 1))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_at + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min({max, m_step, qint64(m_data.size()) - m_at});
        std::memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_at = 0;
};
