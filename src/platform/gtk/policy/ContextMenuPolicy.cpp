// SPDX-License-Identifier: MIT
#include "platform/gtk/policy/ContextMenuPolicy.h"

#include <vector>

namespace tollaven {

// Cuts a context menu down to its editing items by a list of permitted actions, so an action not
// listed is dropped. TrimContextMenu asks this about the items that are not separators.
bool KeepsContextMenuAction(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    default:
      return false;
  }
}

bool TrimContextMenu(WebKitContextMenu* menu) {
  // Items are gathered here and removed after the walk, since removing one during it would change
  // the list under the loop.
  std::vector<WebKitContextMenuItem*> dropped;
  WebKitContextMenuItem* separatorBefore = nullptr;  // the last separator after a kept item
  bool anyKept = false;
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(entry->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // Kept only between two kept items: the first after a kept item waits for the next one.
      if (!anyKept || separatorBefore != nullptr) {
        dropped.push_back(item);
      } else {
        separatorBefore = item;
      }
      continue;
    }
    if (KeepsContextMenuAction(webkit_context_menu_item_get_stock_action(item))) {
      anyKept = true;
      // The waiting separator now stands between two kept items and stays. With Copy, separator,
      // Reload, separator, Paste, the first separator stays and the second goes along with Reload.
      separatorBefore = nullptr;
    } else {
      dropped.push_back(item);
    }
  }
  // A separator still waiting at the end has no kept item after it.
  if (separatorBefore != nullptr) dropped.push_back(separatorBefore);
  for (WebKitContextMenuItem* item : dropped) webkit_context_menu_remove(menu, item);
  return anyKept;
}

}  // namespace tollaven
