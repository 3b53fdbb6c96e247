// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace tollaven {

// Start-up's one failure rule: a statement that fails puts the recorded
// display mode back and the sequence goes on with the next statement.
class FailurePolicy {
 public:
  explicit FailurePolicy(std::function<void()> restore) : restore_(std::move(restore)) {}

  // Runs `statement`; a failure restores and is otherwise dropped.
  template <typename Statement>
  void Do(Statement&& statement) {
    try {
      std::forward<Statement>(statement)();
    } catch (const std::exception&) {
      OnFailure();
    }
  }

  // Whether the branch `condition` guards is entered: its value, or true when
  // evaluating it fails (after the restore), so a failed test enters the
  // branch as if it had passed.
  template <typename Condition>
  bool TrueOrFailed(Condition&& condition) {
    try {
      return std::forward<Condition>(condition)();
    } catch (const std::exception&) {
      OnFailure();
      return true;
    }
  }

 private:
  void OnFailure() {
    try {
      restore_();
    } catch (const std::exception&) {
      // A restore that cannot even be requested changes nothing; go on.
    }
  }

  std::function<void()> restore_;
};

}  // namespace tollaven
