#pragma once
// Failures travel as exceptions. AppError carries a text meant for the user
// and one kind out of a closed set, so that a caller decides by the kind (the
// exit status of morvika-cli, for one) and never by the words; the exception
// hook shows the text as an error box. Anything that is not an AppError is a
// bug or a platform failure and ends the action silently.
#include <QString>
#include <stdexcept>

enum class FaultKind {
    Io,         // a file, a port or another resource of the system failed
    Timeout,    // the other side did not answer in time
    Protocol,   // the device said something the conversation does not allow
    DataFormat, // bytes that cannot be what they claim to be
    Cancelled,  // the user gave up
    Store,      // the track point file cannot be used or written, or lacks what was asked for
    Usage,      // the program was called the wrong way
};

class AppError : public std::runtime_error
{
  public:
    AppError(FaultKind kind, const QString &userText)
        : std::runtime_error(userText.toStdString()), m_kind(kind), m_text(userText)
    {
    }
    // A failure of the outside world, the most common kind.
    explicit AppError(const QString &userText) : AppError(FaultKind::Io, userText) {}
    FaultKind kind() const { return m_kind; }
    const QString &userText() const { return m_text; }

  private:
    FaultKind m_kind;
    QString m_text;
};

// The track point file cannot be used (not ours, damaged, in use, unwritable).
class StoreError : public AppError
{
  public:
    explicit StoreError(const QString &userText) : AppError(FaultKind::Store, userText) {}
};

// A failure of the serial port layer. The hook turns it into the unpaired
// state and the fixed pairing message rather than showing this text.
class SerialPortError : public AppError
{
  public:
    explicit SerialPortError(const QString &userText) : AppError(FaultKind::Io, userText) {}
};
