#pragma once
// Standard output as a device that writes straight to descriptor 1 and keeps
// the system's reason of the first write that failed: morvika-cli's output
// is often a file (runs > runs.tsv), and a full disk or a closed pipe must
// end the command with status 1 and the reason, never with half the lines
// and status 0. A check of the C library's stream at the end would only know
// that something failed, not why.
#include <QByteArray>
#include <QIODevice>

namespace cli
{

class StandardOutput : public QIODevice
{
  public:
    StandardOutput();

    // The error number of the first failed write, 0 while all went out.
    // Once a write failed nothing more is written: a gap in the middle of
    // the output would be worse than its end missing.
    int failure() const { return m_errno; }

    // Closes descriptor 1 and gives the error number of the first failure,
    // of a write or of the close (a file system may report a failed write
    // only then); 0 when everything was written.
    int finish();

    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

  private:
    void fail(int error);

    int m_errno = 0;
    bool m_wrote = false;
};

// Collects small writes (an XML writer's, one per tag) into pieces of 64 KB
// for the device behind it, so that an export to standard output is not a
// system call per tag. What is left goes out with flushPiece, or when it is
// destroyed.
class PieceWriter : public QIODevice
{
  public:
    explicit PieceWriter(QIODevice &target);
    ~PieceWriter() override;
    // False when the device behind did not take everything.
    bool flushPiece();
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

  private:
    QIODevice &m_target;
    QByteArray m_piece;
};

} // namespace cli
