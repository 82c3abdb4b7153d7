#pragma once
// The handle to the desktop shell that Core and every command hold: events,
// the main thread, folders, time, worker pools, the secret store, windows,
// input, the clipboard, and the words that name the system to the model.

#include <memory>

#include "platform/app_launcher.hpp"
#include "platform/clock.hpp"
#include "platform/event_sink.hpp"
#include "platform/folders.hpp"
#include "platform/input.hpp"
#include "platform/main_thread.hpp"
#include "platform/opener.hpp"
#include "platform/platform_words.hpp"
#include "platform/secret_store.hpp"
#include "platform/thread_pool.hpp"
#include "platform/windows.hpp"

namespace mentovo {

struct App {
  std::shared_ptr<EventSink> events;
  std::shared_ptr<MainThread> main_thread;
  std::shared_ptr<Folders> folders;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Runtime> runtime;
  std::shared_ptr<SecretStore> secrets;
  std::shared_ptr<Windows> windows;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<AppLauncher> launcher;
  std::shared_ptr<InputSynth> input;
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<KeyWatcher> keys;
  PlatformWords words;
};

}  // namespace mentovo
