// A generated scenario in a data set: named, made and written as the data
// tool's "scenario" command does it, for the tool and the tests alike, so
// that what the tests play is what the tool writes.
#pragma once

#include <string>

#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/scenario_names.h"

namespace Builder {

struct TWrittenScenario {
  // As generated: the parameters given, with the names applied.
  TScenarioParams Params;
  TGeneratedNames Names;
  // Fewer than the parameters ask for where the map had no room.
  TScenarioCounts Placed;
  // The files written: the scenario and its ground picture.
  std::string ScenarioPath, GroundPath;
};

// Checks NAME, names the scenario in the data folder, applies the names
// to the parameters, generates it and writes it with its ground picture
// into the folder's "scenario" archive as loose files, both or neither.
// Raises, writing nothing, when NAME is refused, the folder does not exist
// or the generator refuses the parameters.
TWrittenScenario WriteGeneratedScenario(const std::string& dataDir, const std::string& name,
                                        const TScenarioParams& params);

}  // namespace Builder
