/*
 * Queues the text of OK-only boxes and answers at once; other buttons need the user's choice, so
 * those boxes reach the port immediately.
 */
#include "heldmessages.h"

namespace quillon {

MsgAnswer HeldMessages::MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                               const std::string& title) {
  if (buttons == MsgButtons::OK) {
    held_.push_back(text);
    return MsgAnswer::OK;
  }
  return port_.MsgBox(text, buttons, icon, title);
}

}  // namespace quillon
