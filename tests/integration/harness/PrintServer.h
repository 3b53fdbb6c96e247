// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/Process.h"

namespace tollaven::harness {

// A private CUPS scheduler (cupsd 2.4) for one test, on a socket in a folder
// of its own, with one raw queue named "receipt" whose device is a network
// printer on 127.0.0.1 (AppSocket, as receipt and label printers are) that
// this object plays: it keeps the bytes of every job it is sent. Clients
// reach the scheduler through Env(). Ended, and its folder removed, on
// destruction.
class PrintServer {
 public:
  // `receiptIsDefault`: whether the queue is the system's default printer.
  // Throws std::runtime_error when the scheduler does not come up.
  explicit PrintServer(bool receiptIsDefault);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // CUPS_SERVER, for the clients of this scheduler only.
  Environment Env() const;
  // What the printer was sent, one string per job, in order.
  std::vector<std::string> Jobs() const;
  // Waits until the printer has got `count` jobs; returns whether it has.
  bool WaitForJobs(std::size_t count, std::chrono::milliseconds timeout) const;
  // The scheduler's log, for a failing test's message.
  std::string Log() const;

 private:
  void Serve();
  std::string Lpadmin(const std::vector<std::string>& arguments) const;

  std::string folder_;
  std::string socket_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> jobs_;
  std::thread thread_;
  std::unique_ptr<Process> scheduler_;
};

}  // namespace tollaven::harness
