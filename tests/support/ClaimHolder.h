// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "display/DisplayClaim.h"

namespace tollaven::testing {

// Another process holding a display claim, as another kiosk would, until it
// is killed; with `pending`, it also marks a restore pending and leaves that
// descriptor to a child of its own when it ends, as a killed kiosk leaves its
// watcher behind.
class ClaimHolder {
 public:
  using MakeClaim = std::function<std::unique_ptr<DisplayClaim>()>;

  ClaimHolder(const MakeClaim& make, bool pending) {
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::unique_ptr<DisplayClaim> claim = make();
      if (claim->Claim(std::chrono::milliseconds(0)) != DisplayClaim::Outcome::Claimed) _exit(1);
      pid_t holder = getpid();
      if (pending) {
        const int descriptor = claim->RestorePending();
        if (descriptor < 0) _exit(2);
        holder = fork();
        if (holder == 0) {
          // A fork keeps every descriptor, the kiosk's own claim included: the
          // child keeps only the pending one, as the real watcher does.
          for (int fd = 3; fd < 1024; ++fd) {
            if (fd != descriptor && fd != ready[1]) close(fd);
          }
          const pid_t self = getpid();
          [[maybe_unused]] auto written = write(ready[1], &self, sizeof self);
          pause();
          _exit(0);
        }
        _exit(0);
      }
      [[maybe_unused]] auto written = write(ready[1], &holder, sizeof holder);
      pause();
      _exit(0);
    }
    close(ready[1]);
    if (read(ready[0], &held_, sizeof held_) != sizeof held_) throw std::runtime_error("the holder did not claim");
    close(ready[0]);
    // The kiosk's claim goes only when the first process has ended, which the
    // child's word does not wait for.
    if (pending) waitpid(pid_, nullptr, 0);
  }
  ~ClaimHolder() {
    Kill();
    waitpid(pid_, nullptr, 0);
  }
  ClaimHolder(const ClaimHolder&) = delete;
  ClaimHolder& operator=(const ClaimHolder&) = delete;

  // SIGKILL to the process that holds the claim now.
  void Kill() const { ::kill(held_, SIGKILL); }

 private:
  pid_t pid_ = -1;
  pid_t held_ = -1;
};

}  // namespace tollaven::testing
