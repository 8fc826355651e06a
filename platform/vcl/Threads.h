// The form library's thread class: a worker hands calls to the main thread
// with Synchronize and waits for them; the main thread serves them in
// CheckSynchronize, also while it waits for a worker to end.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vcl {

bool IsMainThread();

// Runs every call handed over by Synchronize; main thread only. Returns true
// when at least one call ran.
bool CheckSynchronize();

// Called (from any thread) whenever a call is handed over, so the program's
// event loop can wake up and run CheckSynchronize. Tests leave it empty and
// serve the calls themselves.
void SetSyncWakeup(std::function<void()> wakeup);

// Blocks the main thread until a call is handed over or `millis` pass; the
// way tests wait for a worker without spinning. Returns true when a call is
// waiting.
bool WaitForSynchronize(int millis);

class TThread {
 public:
  explicit TThread(bool createSuspended);
  // A derived class must end its thread in its own destructor (Terminate and
  // WaitFor), before its members go; this one only checks that it was done.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Start();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  // Waits until Execute has returned. On the main thread the wait serves
  // synchronized calls, so a worker in the middle of a hand-over completes.
  void WaitFor();

  // Runs `method` on the main thread and waits for it; an exception it throws
  // is thrown again here. On the main thread it just runs `method`.
  static void Synchronize(const std::function<void()>& method);

 protected:
  virtual void Execute() = 0;

 private:
  void Run();

  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  bool started_ = false;
};

}  // namespace vcl
