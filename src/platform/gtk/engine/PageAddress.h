// SPDX-License-Identifier: MIT
#pragma once

// How the browser reads the page address it is given: as desktop browsers
// read an address typed into their address bar, so a site file may hold
// `www.example.org/board`, `intranet/status` or `10.0.0.5:8080/panel`.
// Implemented, in this order, on the text without the blanks and control
// characters at its ends and without one pair of double quotes around the
// whole of it (as Windows' "Copy as path" gives a path or an address):
//  - nothing left: no address;
//  - `/...`: an absolute local path, made a file address;
//  - `NAME:` where NAME is a scheme's name (a letter, then letters, digits,
//    `+`, `-`, `.`), unless a port number follows the colon (digits up to
//    the end, `/`, `?` or `#`): an address with a scheme, kept as it is
//    (`https:`, `file:`, `about:`, `data:`, and also `mailto:` or `c:/x`,
//    which the engine refuses);
//  - anything else (`localhost:8080/x`, `10.0.0.5:8080`, `[::1]:8080`,
//    `intranet/status`): a web address, with `http://` put before it;
//  - bytes that are not UTF-8 are percent-encoded.
// Not yet: Windows drive and UNC paths (no such files here; LocalPathHint
// names them in the reason).

#include <string>

namespace tollaven {

// The address to load for `text`; empty when `text` holds no address.
// Throws std::runtime_error when a local path cannot be made a file address.
std::string PageAddressUri(const std::string& text);

// What to add to the reason a load of `text` failed when it was most likely
// meant as a local file the rules above do not take: a relative path
// (`./board/index.html`, `../index.html`, or a first part that ends like a
// file: `index.html`, `start.php`), which became a web address, or a Windows
// path (`C:\kiosk\index.html`), read as the scheme `C:`. Empty otherwise.
std::string LocalPathHint(const std::string& text);

}  // namespace tollaven
