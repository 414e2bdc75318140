/*
 * Builds a window's name from its index: two fixed names, otherwise task and variant.
 */
#include "WindowId.h"

namespace session {

std::string WindowId::Name() const {
  if (IsRegistration()) {
    return "Form1";
  }
  if (IsResults()) {
    return "Formrez";
  }
  return "Formz" + std::to_string(task()) + "v" + std::to_string(variant());
}

}  // namespace session
