// The demo's films, apart from the archives: only the program's runs play
// them, and a program that writes the archives alone does not link the
// video encoders.
#include "engine/data/safe_file.h"
#include "engine/platform/system/files.h"
#include "tools/databuilder/video_builder.h"
#include "tools/demodata/demo_data.h"

namespace Builder {

namespace {

// The films by slot; the third intro is none, so it is skipped. The story
// films are short, each with a tint and tone of its own; the four defeats
// share one. Encoded once a process.
const std::string& DemoFilm(int slot) {
  static const std::string films[6] = {
      TestFilm(320, 240, 3),
      TestFilm(320, 180, 2),
      [] {
        std::string noFilm;
        while (noFilm.size() < 1024) noFilm += "Dies ist kein Film. ";
        return noFilm.substr(0, 1024);
      }(),
      TestFilm(320, 240, 1.6, {40, 587.33}),
      TestFilm(320, 240, 2, {60, 659.26}),
      TestFilm(320, 240, 1.6, {-50, 293.66}),
  };
  return films[slot < 5 ? slot : 5];
}

}  // namespace

void WriteDemoData(const std::string& dataDir, TArchiveForm form, bool films) {
  Data::TSafeFileSet files;
  WriteDemoArchives(files, dataDir, form);
  if (films) {
    // Intros: a film filling the screen, a wide one with bars, and one that
    // is none; then the story films.
    files.CreateFolders(dataDir + "/Video");
    for (int slot = 0; slot < 9; ++slot) files.Write(dataDir + "/Video/" + DemoVideoFiles[slot], DemoFilm(slot), false);
  }
  files.Commit();
}

}  // namespace Builder
