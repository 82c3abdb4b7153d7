// The writer the crash test kills: it saves the same bytes again and again,
// in turn as a creation and as an export, under a fake Documents folder, and
// prints one line when its first save has started.
//   save_loop ROOT BYTES

#include <cstdio>
#include <string>

#include "create/creation_files.hpp"
#include "create/save_export.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_opener.hpp"
#include "save_loop_bytes.hpp"

int main(int argc, char** argv) {
  using namespace mentovo;
  if (argc != 3) return 2;
  fake::FakeFolders folders{argv[1]};
  fake::FakeOpener opener;
  const std::string bytes = save_loop_bytes(std::stoul(argv[2]));
  const auto creations = *creations_folder(folders);
  std::puts("saving");
  std::fflush(stdout);
  for (unsigned n = 0;; ++n) {
    if (n % 2 == 0) {
      (void)write_unique_file(creations, "deck", "pptx", bytes);
    } else {
      (void)save_export(folders, opener, ExportRequest{"Volcano.glb", std::nullopt, bytes, "3D"});
    }
  }
}
