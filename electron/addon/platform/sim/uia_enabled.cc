// The enabled state of an element of the simulated tree. A disabled control refuses every
// way of activating it (Invoke, the default action, Expand) with UIA_E_ELEMENTNOTENABLED,
// as UI Automation's providers do, refuses the focus and a value the same way, and
// ignores a mouse click (see UiaTree::OnInput).
#include "platform/sim/uia_tree.h"

namespace winsim {

HRESULT UiaTree::RefusalWhenDisabled(const UiaNode& node) {
  return node.enabled ? S_OK : UIA_E_ELEMENTNOTENABLED;
}

}  // namespace winsim
