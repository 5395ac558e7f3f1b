#include "app/WorkerThread.h"

#include "app/LinkSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace tervano {

void runOnWorkerThread(LinkSession& session, const std::function<void()>& work) {
    QThread* const caller = QThread::currentThread();
    std::exception_ptr escaped;
    std::unique_ptr<QThread> worker(QThread::create([&session, &work, &escaped, caller] {
        try {
            work();
        } catch (...) {
            escaped = std::current_exception();
        }
        session.moveLinksToThread(caller);
    }));
    bool done = false;
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    session.moveLinksToThread(worker.get());
    worker->start();
    loop.exec();
    // The application was told to quit meanwhile, which ends every event loop at once; the
    // work may still wait for an answer from this thread, so events go on being handled.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    worker->wait();
    if (escaped) {
        std::rethrow_exception(escaped);
    }
}

} // namespace tervano
