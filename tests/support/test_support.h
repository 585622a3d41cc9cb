#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport
{

// A fresh temporary folder per test; removed afterwards.
class TempDir
{
  public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
};

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (at most timeoutMs) in the given folder.
ProcessResult runProgram(const QString &program, const QStringList &args, const QString &workDir,
                         const QByteArray &stdinData = {}, int timeoutMs = 60000,
                         const QStringList &extraEnv = {});

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &data);

} // namespace testsupport
