// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>
#include <string_view>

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

// A page's text as one line: control characters (line breaks included) as
// blanks, cut after 200 characters with "..." after it.
std::string OneLine(std::string_view text);

}  // namespace tollaven
