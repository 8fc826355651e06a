#include "Threads.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace vcl {

namespace {

struct Call {
  const std::function<void()>* method;
  std::exception_ptr error;
  bool done = false;
};

// One lock and one condition for the hand-over queue and for workers ending,
// so the main thread can wait for "a call arrived or a worker ended" at once.
std::mutex mutex;
std::condition_variable changed;
std::deque<Call*> pending;
std::function<void()> wakeup;

const std::thread::id mainThread = std::this_thread::get_id();

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == mainThread; }

void SetSyncWakeup(std::function<void()> hook) {
  std::lock_guard lock(mutex);
  wakeup = std::move(hook);
}

bool CheckSynchronize() {
  bool ran = false;
  for (;;) {
    Call* call = nullptr;
    {
      std::lock_guard lock(mutex);
      if (pending.empty()) return ran;
      call = pending.front();
      pending.pop_front();
    }
    try {
      (*call->method)();
    } catch (...) {
      call->error = std::current_exception();
    }
    ran = true;
    {
      std::lock_guard lock(mutex);
      call->done = true;
    }
    changed.notify_all();
  }
}

bool WaitForSynchronize(int millis) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(millis), [] { return !pending.empty(); });
}

void TThread::Synchronize(const std::function<void()>& method) {
  if (IsMainThread()) {
    method();
    return;
  }
  Call call{&method, nullptr};
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex);
    pending.push_back(&call);
    wake = wakeup;
  }
  changed.notify_all();
  if (wake) wake();
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

TThread::TThread(bool createSuspended) {
  if (!createSuspended) Start();
}

TThread::~TThread() {
  // Reaching here with a running thread is a bug of the derived class; still
  // never leave a joinable std::thread behind, which would end the process.
  if (thread_.joinable()) {
    Terminate();
    WaitFor();
  }
}

void TThread::Start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
  try {
    Execute();
  } catch (...) {
    // The thread body reports its own failures; one that escapes must not
    // end the process.
  }
  {
    std::lock_guard lock(mutex);
    finished_ = true;
  }
  changed.notify_all();
}

void TThread::WaitFor() {
  if (!thread_.joinable()) return;
  if (IsMainThread()) {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished_.load() || !pending.empty(); });
        if (finished_ && pending.empty()) break;
      }
      CheckSynchronize();
    }
  }
  thread_.join();
}

}  // namespace vcl
