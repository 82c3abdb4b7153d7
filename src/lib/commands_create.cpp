// Commands of the Create features: documents and media saved into the
// creations folder and opened again, exports, and the model-backed content,
// media, bot and helper requests.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "create/content_requests.hpp"
#include "create/save_creation.hpp"
#include "create/save_export.hpp"
#include "lib/command_table.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Goes through string() so that the reply is a JSON string holding the path as text.
json path_reply(const std::filesystem::path& path) { return json(path.string()); }

// Reads the arguments in turn; the first that fails ends the command with its failure, before
// create_save is called and anything is written.
Result<json> create_save_command(CommandContext& c) {
  MENTOVO_TRY(name, c.args.string("name"));
  MENTOVO_TRY(ext, c.args.string("ext"));
  MENTOVO_TRY(data, c.args.string("data"));
  MENTOVO_TRY(path, create_save(*c.core->app.folders, *name, *ext, *data));
  return path_reply(*path);
}

// Image and video may each be missing; they are passed on as optionals, so create_save_media sees
// which of them came. It also gets the server, which create_save does without.
Result<json> create_save_media_command(CommandContext& c) {
  MENTOVO_TRY(name, c.args.string("name"));
  MENTOVO_TRY(image, c.args.optional_string("image"));
  MENTOVO_TRY(video, c.args.optional_string("video"));
  MENTOVO_TRY(path,
              create_save_media(*c.core->app.folders, *c.core->server, *name, *image, *video));
  return path_reply(*path);
}

// A missing path is passed on as an empty optional, while a missing reveal counts as false.
// Success has nothing to tell and replies null.
Result<json> create_open_command(CommandContext& c) {
  MENTOVO_TRY(path, c.args.optional_string("path"));
  MENTOVO_TRY(reveal, c.args.optional_boolean("reveal"));
  MENTOVO_TRY_STATUS(
      create_open(*c.core->app.folders, *c.core->app.opener, *path, reveal->value_or(false)));
  return json(nullptr);
}

Result<json> save_export_command(CommandContext& c) {
  ExportRequest request;
  MENTOVO_TRY(name, c.args.string("name"));
  MENTOVO_TRY(data, c.args.optional_string("data"));
  MENTOVO_TRY(text, c.args.optional_string("text"));
  MENTOVO_TRY(folder, c.args.optional_string("folder"));
  // The request is filled only once all four arguments have been read. Data, text and folder keep
  // their absence as empty optionals, leaving the choice between them to save_export.
  request.name = std::move(*name);
  request.data = std::move(*data);
  request.text = std::move(*text);
  request.folder = std::move(*folder);
  MENTOVO_TRY(path, save_export(*c.core->app.folders, *c.core->app.opener, request));
  return path_reply(*path);
}

Result<json> create_content_command(CommandContext& c) {
  MENTOVO_TRY(kind, c.args.string("kind"));
  MENTOVO_TRY(prompt, c.args.string("prompt"));
  MENTOVO_TRY(reply, create_content(*c.core, *kind, *prompt));
  // The reply is moved into the JSON value, which saves copying a long text.
  return json(std::move(*reply));
}

Result<json> create_media_command(CommandContext& c) {
  MediaRequest request;
  MENTOVO_TRY(kind, c.args.string("kind"));
  MENTOVO_TRY(prompt, c.args.string("prompt"));
  MENTOVO_TRY(seconds, c.args.optional_number("seconds"));
  MENTOVO_TRY(vertical, c.args.optional_boolean("vertical"));
  request.kind = std::move(*kind);
  request.prompt = std::move(*prompt);
  // Seconds and vertical get no default here, unlike reveal in create_open_command: create_media
  // can tell a missing value from a given 0 or false.
  request.seconds = *seconds;
  request.vertical = *vertical;
  return create_media(*c.core, request);
}

Result<json> bot_reply_command(CommandContext& c) {
  MENTOVO_TRY(system, c.args.string("system"));
  // History is handed on as the JSON value that came in; no shape is checked at this point.
  MENTOVO_TRY(history, c.args.value("history"));
  return bot_reply(*c.core, *system, *history);
}

Result<json> helper_run_command(CommandContext& c) {
  MENTOVO_TRY(kind, c.args.string("kind"));
  MENTOVO_TRY(prompt, c.args.string("prompt"));
  return helper_run(*c.core, *kind, *prompt);
}

}  // namespace

// Each entry is kAsync, so the dispatcher posts its handler to the runtime's tasks pool and the
// reply comes from there, after invoke has returned. A name may stand only once across the whole
// table, or the dispatcher's constructor ends in fatal.
void add_create_commands(CommandTable& table) {
  table.push_back({"create_save", CommandKind::kAsync, create_save_command});
  table.push_back({"create_save_media", CommandKind::kAsync, create_save_media_command});
  table.push_back({"create_open", CommandKind::kAsync, create_open_command});
  table.push_back({"save_export", CommandKind::kAsync, save_export_command});
  table.push_back({"create_content", CommandKind::kAsync, create_content_command});
  table.push_back({"create_media", CommandKind::kAsync, create_media_command});
  table.push_back({"bot_reply", CommandKind::kAsync, bot_reply_command});
  table.push_back({"helper_run", CommandKind::kAsync, helper_run_command});
}

}  // namespace mentovo
