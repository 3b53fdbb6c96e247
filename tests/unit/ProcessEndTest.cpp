// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "window/ProcessEnd.h"

namespace tollaven {
namespace {

using Says = ProcessEnd::EngineSays;

// What the engine says wins where it knows; where it says only "crashed",
// the system's word tells a crash from a kill from outside.
TEST(ProcessEnd, TheCauseSaysWhatEndedTheProcess) {
  struct Case {
    // The members are what the engine says, how the system saw the process exit, if known, and
    // whether the out-of-memory killer was at work. In a ChildExit, true means the number is a
    // signal and false that it is an exit status.
    ProcessEnd end;
    std::string cause;
  };
  // The same SIGKILL reads three ways: as a kill when the engine says only "crashed", as the
  // out-of-memory killer when the flag is set too, and not at all when the engine names the memory
  // limit. Signal 64 is given by number, and status 0 is left out.
  const Case cases[] = {
      {{Says::Crashed, std::nullopt, false}, "the page process crashed"},
      {{Says::Crashed, ChildExit{true, SIGSEGV}, false}, "the page process crashed (SIGSEGV)"},
      {{Says::Crashed, ChildExit{true, SIGABRT}, false}, "the page process crashed (SIGABRT)"},
      {{Says::Crashed, ChildExit{true, SIGKILL}, false}, "the page process was killed (SIGKILL)"},
      {{Says::Crashed, ChildExit{true, SIGKILL}, true}, "the kernel's out-of-memory killer ended the page process"},
      {{Says::Crashed, std::nullopt, true}, "the kernel's out-of-memory killer ended the page process"},
      {{Says::Crashed, ChildExit{true, SIGTERM}, false}, "the page process was stopped by SIGTERM"},
      {{Says::Crashed, ChildExit{true, 64}, false}, "the page process was stopped by signal 64"},
      {{Says::Crashed, ChildExit{false, 1}, false}, "the page process ended with status 1"},
      {{Says::Crashed, ChildExit{false, 0}, false}, "the page process ended"},
      {{Says::ExceededMemoryLimit, ChildExit{true, SIGKILL}, false}, "the page process exceeded its memory limit"},
      {{Says::EndedByProgram, ChildExit{true, SIGKILL}, false}, "the page process was ended"},
  };
  // The first argument is the subject each sentence is built around.
  for (const Case& c : cases) EXPECT_EQ(ProcessEndCause("the page process", c.end), c.cause);
}

}  // namespace
}  // namespace tollaven
