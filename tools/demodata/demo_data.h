// Our own small demo data set, in the game's real formats. Everything in it
// is generated here: numbers, names, simple shapes.
#pragma once

#include <string>

#include "tools/databuilder/archive_builder.h"

namespace Builder {

struct TDemoData {
  TArchiveBuilder Globals, Graphics, Scenario, Sounds;
};

TDemoData BuildDemoData();

// Intro videos 0 to 2, after the first and the last mission, after a lost
// mission (four, chosen by the scenario).
extern const char* const DemoVideoFiles[9];

enum class TArchiveForm { Packed, Loose };
// Writes the four archives and an empty "Save" folder into dataDir. The
// files appear together, once all are written: a failure leaves every
// file of the data set as it was.
void WriteDemoArchives(const std::string& dataDir, TArchiveForm form);
void WriteDemoArchives(Data::TSafeFileSet& files, const std::string& dataDir, TArchiveForm form);
// The same and, with films, the "Video" folder, all together.
void WriteDemoData(const std::string& dataDir, TArchiveForm form, bool films = true);
// Writes "data.ini" into programDir, naming dataPath.
void WriteDataIni(const std::string& programDir, const std::string& dataPath);

}  // namespace Builder
