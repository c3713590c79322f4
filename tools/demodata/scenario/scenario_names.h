// The names a generated scenario takes in a data set: its own file name, the
// name of its ground picture, and the network ID under which the
// multiplayer pages offer it.
//
// A generated scenario never shadows or replaces a file of the data set:
// a name already in the "scenario" archive, packed or loose, is refused,
// unless it is a scenario generated before under that name (a loose file
// that names the ground picture this scenario gets, with a generated
// network ID), which is made again in its place, ground picture included.
#pragma once

#include <string>

#include "engine/base/types.h"

namespace Builder {

struct TScenarioParams;

// The network IDs of generated scenarios have this bit; the demo's own have not.
constexpr u32 GeneratedNetworkIDBit = 0x80000000u;

// A scenario's file name: 1 to 31 characters ending in ".scn" (the
// multiplayer pages list only those), none of them a control character,
// "/", "\", ":", "*" or "?", and not starting with a dot. Raises otherwise.
void CheckGeneratedScenarioName(const std::string& name);

struct TGeneratedNames {
  // "g" and seven hexadecimal digits of the scenario's name with ".bkg":
  // the 12 characters the scenario's header holds, the same for every
  // spelling of the name that the archive takes for the same.
  std::string Ground;
  // Taken from the name, the parameters and the generator's version, so
  // that the same command on every machine with the same generator gives
  // the same scenario under the same ID, and another scenario another one.
  u32 NetworkID = 0;
  // The name without its ".scn": what the multiplayer pages list.
  std::string Title;
  // The ground picture's name is a loose file of the archive that no
  // scenario of this name claims: a run of the same command killed
  // between putting the picture and the scenario in place leaves it so.
  // Only the very same picture may replace it (CheckUnclaimedGround).
  bool GroundUnclaimed = false;

  // The data tool's scenario: under these names, offered for network games,
  // a map for two players (each party's groups and cities on its own part)
  // with a plan for every party's groups, as the computer may take any
  // party (the plans of TScenarioParams::Campaigns).
  void ApplyTo(TScenarioParams& params) const;
};

// The names of the scenario NAME with these parameters in the data folder
// (its "scenario" archive, packed or loose, or none yet). Raises, naming
// the file, when NAME is in the archive and not a scenario generated before
// under NAME, or its ground picture is and is no loose file.
TGeneratedNames NameGeneratedScenario(const std::string& dataDir, const std::string& name,
                                      const TScenarioParams& params);

// Raises, naming the file, where the ground picture's name is a loose file
// that no scenario of NAME claims and that holds another picture than
// ground (its plain bytes): a file of the data set's, or another command's.
void CheckUnclaimedGround(const std::string& dataDir, const std::string& name, const TGeneratedNames& names,
                          const std::string& ground);

}  // namespace Builder
