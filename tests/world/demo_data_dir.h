// The demo data set in a fresh directory that serves as the data path while
// the fixture lives: copied from the run's shared set, or written.
#pragma once

#include <string>

#include "engine/data/archive.h"
#include "tests/support/shared_demo_data.h"
#include "tests/support/temp_dir.h"
#include "tools/demodata/demo_data.h"

namespace TestSupport {

class TDemoDataDir {
 public:
  explicit TDemoDataDir(Builder::TArchiveForm form = Builder::TArchiveForm::Packed) : SavedPath(Data::DataPath) {
    // The films take long to encode and only the program's runs play them.
    if (!CopySharedDemoData(form == Builder::TArchiveForm::Packed ? "packed" : "loose", Dir.Path()))
      Builder::WriteDemoArchives(Dir.Path(), form);
    Data::DataPath = Dir.Path();
  }
  ~TDemoDataDir() { Data::DataPath = SavedPath; }
  const TTempDir& Folder() const { return Dir; }

 private:
  TTempDir Dir;
  std::string SavedPath;
};

}  // namespace TestSupport
