#include "tools/demodata/scenario/generated_scenario_file.h"

#include <stdexcept>

#include "engine/data/safe_file.h"
#include "engine/platform/system/files.h"
#include "tools/databuilder/archive_builder.h"

namespace Builder {

TWrittenScenario WriteGeneratedScenario(const std::string& dataDir, const std::string& name,
                                        const TScenarioParams& params) {
  // The name's fault comes first: it is the same whatever the folder.
  CheckGeneratedScenarioName(name);
  if (!Plat::DirectoryExists(dataDir)) throw std::runtime_error("no such data folder: " + dataDir);
  // What decides the names (the name not in the archive yet, the ground
  // picture's name free) is read in the scenario folder the files then go
  // into: that folder is reached first, made where it is missing, and a
  // folder that takes its name meanwhile is judged as one found there.
  // Without a scenario written, a folder made goes again.
  Data::TSafeFileSet files;
  files.CreateFolders(dataDir + "/scenario");
  TWrittenScenario out;
  out.Params = params;
  out.Names = NameGeneratedScenario(dataDir, name, params);
  out.Names.ApplyTo(out.Params);
  const TGeneratedScenario generated = GenerateScenario(out.Params);
  out.Placed = generated.Placed;
  out.ScenarioPath = dataDir + "/scenario/" + name;
  out.GroundPath = dataDir + "/scenario/" + generated.GroundFile;
  CheckUnclaimedGround(dataDir, name, out.Names, generated.Ground);
  // Together or not at all: the scenario never names a picture that is
  // not there, nor stands an old one beside a new picture.
  WriteEnciphered(files, out.GroundPath, generated.Ground);
  WriteEnciphered(files, out.ScenarioPath, generated.Bytes);
  files.Commit();
  return out;
}

}  // namespace Builder
