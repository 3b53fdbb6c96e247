// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

namespace tollaven {

// What a page asked for that a screen nobody attends does not carry out, or
// could not.
enum class PageRequest {
  FileChooser,  // <input type=file>: never opened
  Download,     // a file to save: never written
  Print,        // a print with no printer to print on
  PrintFailed,  // a print the printer did not take
  NewWindow,    // a new window without an address, which only its opener could fill
  Drop,         // something dragged in from another window: never dropped
};

struct Refusal {
  PageRequest request;
  std::string page;    // the address shown when the page asked
  std::string detail;  // a download's address; why a print did not happen
};

enum class ScriptDialogKind { Alert, Confirm, Prompt, LeavePage };

// A script dialog shown to the visitor, closed after `bound` if nobody
// answers: an alert as closed, a confirm and a leave-page question as
// Cancel, a prompt as no text.
struct ScriptDialogShown {
  ScriptDialogKind kind;
  std::string page;
  std::string message;
  std::chrono::seconds bound;
};

// The line on standard error (after "tollaven: "), e.g. "refused a file
// chooser on http://kiosk/form". Page texts are kept to one line of a
// readable length.
std::string RefusalLine(const Refusal& refusal);
std::string ScriptDialogLine(const ScriptDialogShown& dialog);

inline constexpr std::chrono::seconds kDefaultDialogTimeout{30};
inline constexpr std::chrono::seconds kLongestDialogTimeout{24 * 60 * 60};

struct DialogTimeout {
  std::chrono::seconds bound;
  std::string complaint;  // a line to write when the operator's value was not taken
};

// The bound for script dialogs from the operator's TOLLAVEN_DIALOG_TIMEOUT
// (nullptr when unset): whole seconds from 0 to kLongestDialogTimeout, else
// kDefaultDialogTimeout.
DialogTimeout DialogTimeoutFrom(const char* text);

}  // namespace tollaven
