// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/gtk/engine/PageAddress.h"

namespace tollaven {
namespace {

struct AddressCase {
  const char* text;
  const char* uri;
};

// Line 1 of a site file, read as desktop browsers read a typed address.
TEST(PageAddress, ReadsAddressesAsDesktopBrowsersReadATypedAddress) {
  const AddressCase cases[] = {
      // With a scheme: kept as it is.
      {"http://intranet/board", "http://intranet/board"},
      {"HTTPS://Intranet.example/Board?x=1", "HTTPS://Intranet.example/Board?x=1"},
      {"file:///srv/museum/index.html", "file:///srv/museum/index.html"},
      {"about:blank", "about:blank"},
      {"data:text/html,<p>hi</p>", "data:text/html,<p>hi</p>"},
      {"foo://bar", "foo://bar"},
      // Schemes the engine refuses stay too, so the refusal is reported.
      {"mailto:desk@example.org", "mailto:desk@example.org"},
      {"javascript:void(0)", "javascript:void(0)"},
      {"c:/kiosk/index.html", "c:/kiosk/index.html"},
      {"C:\\kiosk\\index.html", "C:\\kiosk\\index.html"},
      // Without one: a web address.
      {"www.example.org/board", "http://www.example.org/board"},
      {"intranet/status", "http://intranet/status"},
      {"intranet", "http://intranet"},
      {"10.0.0.5:8080/panel", "http://10.0.0.5:8080/panel"},
      {"10.0.0.5:8080", "http://10.0.0.5:8080"},
      {"[::1]:8080/x", "http://[::1]:8080/x"},
      {"user@intranet/board", "http://user@intranet/board"},
      // A name and a colon followed by a port is a host, not a scheme.
      {"localhost:8080/x", "http://localhost:8080/x"},
      {"localhost:8080", "http://localhost:8080"},
      {"kiosk.local:81?screen=2", "http://kiosk.local:81?screen=2"},
      {"board:8080#top", "http://board:8080#top"},
      {"board:8080x", "board:8080x"},
      // Blanks and control characters at the ends are not part of it.
      {"  www.example.org\t", "http://www.example.org"},
      {" http://intranet/ ", "http://intranet/"},
      {"\r\nlocalhost:8080\r", "http://localhost:8080"},
      {"intranet/my page", "http://intranet/my page"},
      // An absolute path is a local file.
      {"/srv/museum/index.html", "file:///srv/museum/index.html"},
      {"/srv/with blank and #1.html", "file:///srv/with%20blank%20and%20%231.html"},
      {" /srv/museum/index.html", "file:///srv/museum/index.html"},
      // Bytes that are not UTF-8.
      {"http://intranet/caf\xE9", "http://intranet/caf%E9"},
      {"intranet/caf\xC3\xA9", "http://intranet/caf\xC3\xA9"},
      // One pair of double quotes around the whole (Windows' "Copy as path") is not part of it.
      {"\"http://intranet/board\"", "http://intranet/board"},
      {" \" intranet/status \"\r", "http://intranet/status"},
      {"\"/srv/museum/index.html\"", "file:///srv/museum/index.html"},
      {"\"\"http://intranet/\"\"", "http://\"http://intranet/\""},
      {"\"http://intranet/\" ", "http://intranet/"},
      {"http://intranet/?q=\"a\"", "http://intranet/?q=\"a\""},
      {"\"C:\\kiosk\\index.html\"", "C:\\kiosk\\index.html"},
      // No address at all.
      {"", ""},
      {"   \t ", ""},
      {"\"\"", ""},
      {"\"", "http://\""},
  };
  for (const AddressCase& c : cases) EXPECT_EQ(PageAddressUri(c.text), c.uri) << "text: [" << c.text << "]";
}

// A failed address meant as a local file says what the kiosk needs; web
// addresses without a scheme say nothing more.
TEST(PageAddress, AddressesMeantAsLocalFilesGetAHint) {
  const std::string relative = "a local file needs an absolute path";
  const std::string windows = "a local file needs an absolute path here, not a Windows one";
  const std::pair<const char*, std::string> cases[] = {
      {"index.html", relative},
      {"./board/index.html", relative},
      {"../board/index.html", relative},
      {".\\board\\index.html", relative},
      {"board\\INDEX.HTM", relative},
      {"start.php?screen=2", relative},
      {"\"index.html\"", relative},
      {"C:\\kiosk\\index.html", windows},
      {"\"C:\\kiosk\\index.html\"", windows},
      {"c:/kiosk/index.html", windows},
      {"intranet/board/index.html", ""},
      {"www.example.org", ""},
      {"localhost:8080/index.html", ""},
      {"http://index.html/", ""},
      {"/srv/board/index.html", ""},
      {"", ""},
  };
  for (const auto& [text, hint] : cases) EXPECT_EQ(LocalPathHint(text), hint) << "text: [" << text << "]";
}

}  // namespace
}  // namespace tollaven
