/*
 * Names the calling thread, cut to Linux's 15 characters plus terminator.
 */
#include <pthread.h>

#include "platform/thread_pool.hpp"

namespace mentovo {

void name_this_thread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace mentovo
