/*
 * Maps four question flags to a model, an effort and a reply limit; code outranks drawing for the
 * limit but does not select the smart model by itself.
 */
#include "assistant/model_choice.hpp"

namespace mentovo {

ModelChoice choose_model(bool max_smart, bool drawing, bool think, bool code) {
  ModelChoice c;
  const bool smart = max_smart || drawing || think;
  c.model = smart ? kSmartModel : kQuickModel;
  c.effort = smart ? "low" : "medium";
  if (code) {
    c.max_tokens = 8000;
  } else if (drawing) {
    c.max_tokens = 9000;
  } else {
    c.max_tokens = smart ? 4500 : 6000;
  }
  return c;
}

}  // namespace mentovo
