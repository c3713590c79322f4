#include "tools/demodata/scenario/scenario_names.h"

#include <memory>
#include <stdexcept>

#include "engine/base/base.h"
#include "engine/data/archive.h"
#include "engine/data/data_object.h"
#include "engine/platform/system/files.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/scenario/scenario_header.h"

namespace Builder {

namespace {

// The name as a message can show it: control characters as \xNN.
std::string Shown(const std::string& name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7F ? Base::Format("\\x%02X", u) : std::string(1, c);
  }
  return out;
}

// The archive's names compare with a..z taken as A..Z: so does the hash.
u32 NameHash(u32 hash, const std::string& text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
    hash = (hash ^ u) * 16777619u;
  }
  return hash;
}

constexpr u32 HashStart = 2166136261u;

// The entry of that name, or null.
const Data::TArchive::TFileEntry* FindEntry(const Data::TArchive& archive, const std::string& name) {
  for (const auto& e : archive.Entries)
    if (Data::CompareNames(e.Name, name.c_str()) == 0) return &e;
  return nullptr;
}

// A loose file of exactly this name that nothing packed hides.
bool IsOwnLooseFile(const Data::TArchive& archive, const Data::TArchive::TFileEntry& e, const std::string& name) {
  return e.Offset == Data::TArchive::TFileEntry::Loose && e.LooseFile >= 0 &&
         archive.LooseFiles[static_cast<std::size_t>(e.LooseFile)] == name;
}

// Generated before under this name: its header names this ground picture
// and a generated network ID.
bool WasGenerated(const Data::TArchive& archive, const std::string& name, const std::string& ground) {
  try {
    std::unique_ptr<Data::TStream> s(archive.OpenFile(name));
    Data::TDataObject id;
    id.Load(*s);
    GameData::TScenarioHeader header{};
    header.Read(*s);
    return (header.NotCampaign & GeneratedNetworkIDBit) != 0 &&
           GameData::TScenarioHeader::Name(header.BackgroundFile) == ground;
  } catch (const std::exception&) {
    return false;
  }
}

// Data::DataPath for a while: the archive finds its files through it.
class TDataPathFor {
 public:
  explicit TDataPathFor(const std::string& dir) : Saved(Data::DataPath) { Data::DataPath = dir + "/"; }
  ~TDataPathFor() { Data::DataPath = Saved; }
  TDataPathFor(const TDataPathFor&) = delete;
  TDataPathFor& operator=(const TDataPathFor&) = delete;

 private:
  std::string Saved;
};

}  // namespace

void CheckGeneratedScenarioName(const std::string& name) {
  bool ok = !name.empty() && name.size() <= 31 && name[0] != '.' && name.size() > 4 &&
            Data::CompareNames(name.c_str() + name.size() - 4, ".SCN") == 0;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    ok = ok && u >= 0x20 && u != 0x7F && std::string("/\\:*?").find(c) == std::string::npos;
  }
  if (!ok)
    throw std::runtime_error(
        "NAME must be 1 to 31 characters ending in \".scn\", with no control character, \"/\", \"\\\", \":\", \"*\" "
        "or \"?\", not starting with \".\"; not \"" + Shown(name) + "\"");
}

void TGeneratedNames::ApplyTo(TScenarioParams& params) const {
  params.Title = Title;
  params.BackgroundFile = Ground;
  params.NetworkID = NetworkID;
  params.Campaigns = true;
  params.PartiesApart = true;
}

TGeneratedNames NameGeneratedScenario(const std::string& dataDir, const std::string& name,
                                      const TScenarioParams& params) {
  CheckGeneratedScenarioName(name);
  TGeneratedNames out;
  out.Ground = Base::Format("g%07x.bkg", NameHash(HashStart, name) & 0x0FFFFFFFu);
  out.Title = name.substr(0, name.size() - 4);
  const std::string facts = Base::Format("/%d/%d/%d/%d/%d/%d/%u/%u", params.Width, params.Height, params.Players,
                                         params.Groups, params.Doodles, params.Cities, params.Seed, GeneratorVersion);
  out.NetworkID = (NameHash(NameHash(HashStart, name), facts)) | GeneratedNetworkIDBit;

  const bool packed = Plat::FileExists(dataDir + "/scenario.dat");
  if (!packed && !Plat::DirectoryExists(dataDir + "/scenario")) return out;
  TDataPathFor path(dataDir);
  const Data::TArchive archive("scenario", packed ? Data::TArchive::Packed : Data::TArchive::Directory);
  bool again = false;
  if (const auto* e = FindEntry(archive, name)) {
    again = IsOwnLooseFile(archive, *e, name) && WasGenerated(archive, name, out.Ground);
    if (!again)
      throw std::runtime_error("\"" + Shown(e->Name) + "\" is already in the scenario archive of " + dataDir +
                               " and is not a scenario generated under the name \"" + Shown(name) +
                               "\": choose another name");
  }
  if (const auto* e = FindEntry(archive, out.Ground); e && !(again && IsOwnLooseFile(archive, *e, out.Ground)))
    throw std::runtime_error("the ground picture of \"" + Shown(name) + "\" would be \"" + out.Ground +
                             "\", which is already in the scenario archive of " + dataDir + ": choose another name");
  return out;
}

}  // namespace Builder
