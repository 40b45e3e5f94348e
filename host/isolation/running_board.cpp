#include "host/isolation/running_board.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <utility>

#include "support/printable.h"

namespace host {

// The worker writes the text first and its size after it, so that a host
// that reads a size finds that much text of the routine written before it.
struct RunningBoard::Page {
  static constexpr size_t kMostText = 200;  // as much of a routine's text as a message shows
  std::atomic<uint32_t> size;
  char text[kMostText];
};

namespace {

constexpr size_t kPageBytes = 4096;

Result<void*> MapShared(int fd) {
  void* page = mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) return Error{std::string("cannot map the running board: ") + std::strerror(errno)};
  return page;
}

}  // namespace

Result<RunningBoard> RunningBoard::Create() {
  static_assert(sizeof(Page) <= kPageBytes);
  const int fd = memfd_create("gaugehost-running", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return Error{std::string("cannot make a running board: ") + std::strerror(errno)};
  // Sealed at its size: a worker that could shrink the file would make the
  // host's next look at the page a fault.
  if (ftruncate(fd, kPageBytes) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    const int error = errno;
    close(fd);
    return Error{std::string("cannot make a running board: ") + std::strerror(error)};
  }
  auto page = MapShared(fd);
  if (!page) {
    close(fd);
    return page.error();
  }
  return RunningBoard(static_cast<Page*>(*page), fd);
}

Result<RunningBoard> RunningBoard::Adopt(int fd) {
  auto page = MapShared(fd);
  close(fd);
  if (!page) return page.error();
  return RunningBoard(static_cast<Page*>(*page), -1);
}

RunningBoard::RunningBoard(RunningBoard&& other) noexcept
    : page_(std::exchange(other.page_, nullptr)), fd_(std::exchange(other.fd_, -1)) {}

RunningBoard::~RunningBoard() {
  if (page_) munmap(page_, kPageBytes);
  CloseFile();
}

void RunningBoard::CloseFile() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
}

void RunningBoard::Clear() { page_->size.store(0, std::memory_order_release); }

std::string RunningBoard::Read() const {
  const size_t size = std::min<size_t>(page_->size.load(std::memory_order_acquire), Page::kMostText);
  char text[Page::kMostText];
  std::memcpy(text, page_->text, size);
  return support::Printable(std::string(text, size));
}

void RunningBoard::Write(std::string_view routine) {
  const size_t size = std::min(routine.size(), Page::kMostText);
  page_->size.store(0, std::memory_order_relaxed);
  std::memcpy(page_->text, routine.data(), size);
  page_->size.store(static_cast<uint32_t>(size), std::memory_order_release);
}

}  // namespace host
