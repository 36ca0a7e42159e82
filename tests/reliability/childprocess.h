#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace quillon::reliability {

// A child process started from an argument list (no shell), with a pipe from its file
// descriptor 3 to the parent.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& args);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The next line the child wrote on its descriptor 3 (without the LF); empty when the child
  // closed it or `timeoutMs` passed first.
  std::string readLine(int timeoutMs);
  void kill(int signal);
  // Waits for the end; the raw wait status.
  int wait();
  // What the child used, once it has been waited for (ru_maxrss: its peak resident size, kB).
  const rusage& usage() const { return usage_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  bool reaped_ = false;
  int status_ = 0;
  rusage usage_{};
};

// The path of the running test binary.
std::string SelfExecutable();

}  // namespace quillon::reliability
