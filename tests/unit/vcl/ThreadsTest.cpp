#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "SysUtils.h"
#include "Threads.h"

namespace {

using namespace std::chrono_literals;

// Calls the worker handed over, served by the test as the main loop would.
class Worker : public vcl::TThread {
 public:
  explicit Worker(std::function<void()> body) : TThread(true), body_(std::move(body)) {}
  ~Worker() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

bool ServeUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (vcl::WaitForSynchronize(50)) vcl::CheckSynchronize();
  }
  return true;
}

TEST(TThread, SynchronizeRunsOnTheMainThreadInOrder) {
  std::vector<int> order;
  std::vector<bool> onMain;
  std::atomic<bool> finished{false};
  Worker worker([&] {
    for (int i = 0; i < 3; ++i) {
      vcl::TThread::Synchronize([&, i] {
        order.push_back(i);
        onMain.push_back(vcl::IsMainThread());
      });
    }
    finished = true;
  });
  worker.Start();
  ASSERT_TRUE(ServeUntil([&] { return finished.load(); }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

TEST(TThread, AnExceptionOfTheSynchronizedCallReachesTheWorker) {
  std::string caught;
  Worker worker([&] {
    try {
      vcl::TThread::Synchronize([] { throw vcl::Exception("Operation failed: 995"); });
    } catch (const vcl::Exception& e) {
      caught = e.what();
    }
  });
  worker.Start();
  worker.WaitFor();
  EXPECT_EQ(caught, "Operation failed: 995");
}

TEST(TThread, WaitForOnTheMainThreadServesAHandOverInProgress) {
  // Without serving, the worker would block in Synchronize and WaitFor would
  // never return: both threads stuck.
  std::atomic<bool> entered{false};
  bool ran = false;
  Worker worker([&] {
    entered = true;
    vcl::TThread::Synchronize([&] { ran = true; });
  });
  worker.Start();
  while (!entered) std::this_thread::yield();
  worker.Terminate();
  worker.WaitFor();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(worker.Finished());
}

TEST(TThread, SynchronizeOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  vcl::TThread::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(vcl::CheckSynchronize());
}

}  // namespace
