#pragma once
// The full check of a track point file in a worker thread, for a program
// that must not wait for it at start-up; its pass is recorded, so that the
// writes after it need only the light check. The worker reads the file through a
// connection of its own, so its owner may go before the check ends without
// waiting for the rest of a long file (which it stops reading).
#include "store/track_store.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QObject;

class BackgroundCheck
{
  public:
    explicit BackgroundCheck(QString path);
    // Stops a running check and returns at once; no notice comes after.
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck &) = delete;
    BackgroundCheck &operator=(const BackgroundCheck &) = delete;

    // Starts the worker; a second call does nothing. When the result is
    // ready, `ready` runs on the thread of `context` (through its event
    // loop), unless the result was taken or this object went first.
    void start(QObject *context, std::function<void()> ready);
    bool started() const { return m_job != nullptr; }
    // Waits for the result, starting the check first if nobody did. Empty
    // when there is no verdict on the file (it could not be read here, or the
    // check was stopped): the first write then checks it itself.
    std::optional<TrackStore::CheckResult> take();

  private:
    struct Job;
    void forgetNotice();

    QString m_path;
    std::shared_ptr<Job> m_job;
};
