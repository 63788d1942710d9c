#include "frame_thread.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <utility>

namespace wendril::pc {

FrameThread::FrameThread(std::chrono::milliseconds frame, std::chrono::milliseconds settle,
                         std::function<bool()> present)
    : frame_(frame), settle_(settle), present_(std::move(present)) {
  // Every signal sent to the process goes to the program's threads: the terminal's handlers
  // (stop, resize, the endings) run there, as they would without this thread. A fault of this
  // thread's own stays deliverable here, or the kernel would end the process without the handler
  // that gives the terminal back. The new thread inherits the mask.
  sigset_t sent;
  sigset_t previous;
  sigfillset(&sent);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&sent, fault);
  }
  ::pthread_sigmask(SIG_SETMASK, &sent, &previous);
  thread_ = std::thread([this] { run(); });
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

FrameThread::~FrameThread() { stop(); }

void FrameThread::request() {
  {
    const std::lock_guard lock(mutex_);
    if (due_since_) return;
    due_since_ = Clock::now();
  }
  wake_.notify_one();
}

void FrameThread::presented() {
  const std::lock_guard lock(mutex_);
  due_since_.reset();
  last_picture_ = Clock::now();
}

void FrameThread::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void FrameThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || due_since_.has_value(); });
    if (stopping_) return;
    // Early only to stop, or because the program's thread presented meanwhile.
    const Clock::time_point deadline = std::max(*due_since_ + settle_, last_picture_ + frame_);
    if (wake_.wait_until(lock, deadline, [this] { return stopping_ || !due_since_; })) continue;
    lock.unlock();
    const bool shown = present_();
    lock.lock();
    if (!shown && due_since_) due_since_ = Clock::now();
  }
}

}  // namespace wendril::pc
