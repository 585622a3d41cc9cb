#include "store/background_check.h"

#include <QMetaObject>
#include <QObject>
#include <future>
#include <mutex>
#include <thread>

// What the worker and the owner share. The worker holds its own share, so
// the owner may go first.
struct BackgroundCheck::Job {
    TrackStore::CheckStop stop;
    std::mutex lock;
    QObject *context = nullptr; // to be told; null once no notice is wanted
    std::function<void()> ready;
    std::promise<std::optional<TrackStore::CheckResult>> promise;
    std::shared_future<std::optional<TrackStore::CheckResult>> result = promise.get_future().share();
};

BackgroundCheck::BackgroundCheck(QString path) : m_path(std::move(path)) {}

BackgroundCheck::~BackgroundCheck()
{
    if (m_job) {
        m_job->stop.stop();
        forgetNotice();
    }
}

void BackgroundCheck::start(QObject *context, std::function<void()> ready)
{
    if (m_job)
        return;
    m_job = std::make_shared<Job>();
    m_job->context = context;
    m_job->ready = std::move(ready);
    std::thread([job = m_job, path = m_path] {
        std::optional<TrackStore::CheckResult> result;
        try {
            result = TrackStore(path, TrackStore::Mode::ReadOnly).fullCheck(&job->stop);
        } catch (...) {
        }
        if (job->stop.stopped())
            result.reset();
        job->promise.set_value(result);
        // Under the lock the owner cannot go away before the notice is
        // posted; a notice for a context that went is dropped with it.
        const std::lock_guard<std::mutex> g(job->lock);
        if (job->context && job->ready)
            QMetaObject::invokeMethod(job->context, job->ready, Qt::QueuedConnection);
    }).detach();
}

std::optional<TrackStore::CheckResult> BackgroundCheck::take()
{
    if (!m_job)
        start(nullptr, {});
    std::optional<TrackStore::CheckResult> result = m_job->result.get();
    forgetNotice(); // taken: the worker's notice has nothing left to do
    return result;
}

void BackgroundCheck::forgetNotice()
{
    const std::lock_guard<std::mutex> g(m_job->lock);
    m_job->context = nullptr;
}
