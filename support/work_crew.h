// Threads kept for work that is done again and again in shares, such as a
// tick of a panel's gauges: in each round the calling thread takes the first
// share and the crew the others, and the crew waits between rounds. Threads
// started for each round would cost more than the work they share.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace support {

class WorkCrew {
 public:
  explicit WorkCrew(size_t helpers);
  ~WorkCrew();
  WorkCrew(const WorkCrew&) = delete;
  WorkCrew& operator=(const WorkCrew&) = delete;

  size_t helpers() const { return threads_.size(); }
  // Runs work(share) for every share from 0 to helpers(), share 0 on this
  // thread, and returns once every share is done. Work must not throw.
  void Run(const std::function<void(size_t share)>& work);

 private:
  void Serve(size_t share);

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const std::function<void(size_t)>* work_ = nullptr;
  uint64_t round_ = 0;
  size_t running_ = 0;  // helpers still at this round's work
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace support
