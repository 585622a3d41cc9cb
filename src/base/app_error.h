#pragma once
// Failures travel as exceptions. AppError carries a text meant for the user;
// the exception hook shows it as an error box. Anything that is not an
// AppError is a bug or a platform failure and ends the action silently.
#include <QString>
#include <stdexcept>

class AppError : public std::runtime_error
{
  public:
    explicit AppError(const QString &userText) : std::runtime_error(userText.toStdString()), m_text(userText)
    {
    }
    const QString &userText() const { return m_text; }

  private:
    QString m_text;
};

// The track point file cannot be used (not ours, damaged, in use, unwritable).
class StoreError : public AppError
{
  public:
    using AppError::AppError;
};

// A failure of the serial port layer. The hook turns it into the unpaired
// state and the fixed pairing message rather than showing this text.
class EVaCommError : public AppError
{
  public:
    using AppError::AppError;
};
