#pragma once
// One program per user session: the first start owns the application id on
// the session bus; a later start asks that one to show itself and ends.

#include <functional>
#include <memory>
#include <string>

namespace mentovo {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
};

struct InstanceClaim {
  // Kept for the life of the program when this start is the first one.
  std::unique_ptr<SingleInstance> first;
  // True when another start runs and was asked to show itself: end now.
  bool handed_over = false;
};

// Claims `app_id` ("com.karv.mentovo"). `on_later_start` runs on the main
// loop each time another start hands over. Without a session bus every start
// is a first one.
InstanceClaim claim_single_instance(const std::string& app_id,
                                    std::function<void()> on_later_start);

}  // namespace mentovo
