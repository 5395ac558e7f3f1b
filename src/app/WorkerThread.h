#pragma once

#include <functional>

namespace tervano {

class LinkSession;

// Runs work on a thread of its own and waits for it in a local event loop, so that the thread
// that called keeps painting its window and answering input while the work lasts. The
// session's links go to the work's thread for its duration and come back before this returns.
// Whatever escapes the work is thrown again here.
//
// The work must reach the caller's thread only through the session's user interface (which
// hands each call over) and must not touch objects of that thread directly.
void runOnWorkerThread(LinkSession& session, const std::function<void()>& work);

} // namespace tervano
