#include "platform/StopSignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tervano {

#ifdef Q_OS_UNIX
namespace {

// What the handler may touch: a flag of the atomic signal type and the pipe's write end.
// Process-wide by nature, since the handler receives no context.
volatile std::sig_atomic_t stopFlag = 0;
int pipeFds[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    stopFlag = 1;
    if (pipeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    }
}

} // namespace
#endif

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    stopFlag = 0;
    if (::pipe(pipeFds) == 0) {
        for (const int fd : pipeFds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    }
    install();
#endif
}

StopSignals::~StopSignals() {
#ifdef Q_OS_UNIX
    // The handlers stay (the program is ending); with the pipe gone they only set the flag.
    delete notifier_;
    const int fds[2] = {pipeFds[0], pipeFds[1]};
    pipeFds[0] = pipeFds[1] = -1;
    for (const int fd : fds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
#endif
}

void StopSignals::install() {
#ifdef Q_OS_UNIX
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
#endif
}

void StopSignals::requestFromAnyThread() {
#ifdef Q_OS_UNIX
    onStopSignal(0);
#endif
}

bool StopSignals::requested() const {
#ifdef Q_OS_UNIX
    return stopFlag != 0;
#else
    return false;
#endif
}

void StopSignals::readPipe() {
#ifdef Q_OS_UNIX
    char bytes[16];
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    Q_EMIT stopRequested();
#endif
}

} // namespace tervano
