// The terminal host's presenting thread: it keeps the terminal live while the program does not
// call the machine at all (it sleeps, computes, waits on a file or a child), as a PC adapter shows
// display memory whatever the CPU does.
//
// Why a thread: a program that stores and then sleeps or computes makes no further call in which
// the host could present, and nothing that runs inside the program (a timer signal) may safely
// write the terminal or touch the presenter. The thread sleeps on a condition variable while
// nothing has changed, so an unchanging display costs no CPU. The first change after a picture
// wakes it, and it presents a settling time later, but never sooner than a frame after the last
// picture: a store is on the terminal within a frame, a program that stores without pause gets
// at most one picture a frame, and a refresh that the program completes and then waits for a key
// on is presented by the program's own thread, whole, before the thread's turn comes (a refresh
// takes microseconds; the settling time is milliseconds).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace wendril::pc {

class FrameThread {
 public:
  using Clock = std::chrono::steady_clock;
  // `present` shows the display if it has changed since the last picture. It returns false when
  // it cannot now (the program's thread holds the terminal): the thread looks again a frame
  // later, until the program's thread has presented (presented()) or `present` has.
  FrameThread(std::chrono::milliseconds frame, std::chrono::milliseconds settle,
              std::function<bool()> present);
  ~FrameThread();
  FrameThread(const FrameThread&) = delete;
  FrameThread& operator=(const FrameThread&) = delete;

  // The display has changed: present it within a frame. Cheap while a frame is already due.
  void request();
  // The terminal shows the display as it stands: nothing is due until the next request.
  void presented();
  // Ends the thread and waits for it; idempotent. Never waits for the terminal.
  void stop();

 private:
  void run();

  const std::chrono::milliseconds frame_;
  const std::chrono::milliseconds settle_;
  const std::function<bool()> present_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> due_since_;  // when the first change not yet shown was made
  Clock::time_point last_picture_{};
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace wendril::pc
