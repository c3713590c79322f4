/*
 * Picks the file name, ground picture name and network ID of a generated scenario, and refuses
 * names that would overwrite files of the data set's "scenario" archive. NameGeneratedScenario
 * checks the name, derives the ground name and the ID from hashes of the name and parameters, then
 * opens the archive, with Data::DataPath pointed at the data folder, to look for both names. A
 * scenario entry is accepted only as a loose file that reads back as a generated scenario naming
 * this ground picture. A ground entry that no scenario claims is marked in GroundUnclaimed, and
 * CheckUnclaimedGround must later compare its bytes with the new picture.
 */
#include "tools/demodata/scenario/scenario_names.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include "engine/base/base.h"
#include "engine/data/archive.h"
#include "engine/data/crypto_stream.h"
#include "engine/data/data_object.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/replacement_file.h"
#include "engine/platform/system/text.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "world/scenario/scenario_header.h"

namespace Builder {

namespace {

// The archive's names compare with a..z taken as A..Z: so does the hash.
u32 NameHash(u32 hash, const std::string& text) {
  // Each byte is folded in by an XOR, then a multiplication modulo 2^32. Lower-case letters are
  // raised first, so "map.scn" and "MAP.SCN" hash alike.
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
  // The recorded loose name must equal name byte for byte, unlike FindEntry's comparison, so a
  // file stored under another spelling is not this name's own.
  return e.Offset == Data::TArchive::TFileEntry::Loose && e.LooseFile >= 0 &&
         archive.LooseFiles[static_cast<std::size_t>(e.LooseFile)] == name;
}

// A scenario generated with this ground picture: its header names the
// picture and a generated network ID.
bool NamesGround(Data::TStream& s, const std::string& ground) {
  // An id object precedes the header in the file; any read error means the file is not such a
  // scenario.
  try {
    Data::TDataObject id;
    id.Load(s);
    GameData::TScenarioHeader header{};
    header.Read(s);
    return (header.NotCampaign & GeneratedNetworkIDBit) != 0 &&
           GameData::TScenarioHeader::Name(header.BackgroundFile) == ground;
  } catch (const std::exception&) {
    return false;
  }
}

// Generated before under this name.
bool WasGenerated(const Data::TArchive& archive, const std::string& name, const std::string& ground) {
  try {
    std::unique_ptr<Data::TStream> s(archive.OpenFile(name));
    return NamesGround(*s, ground);
  } catch (const std::exception&) {
    return false;
  }
}

// A run for this name that was killed between putting the ground picture
// in place and the scenario left the scenario under its temporary name:
// the picture beside it is this name's.
bool LeftByKilledRun(const std::string& dataDir, const std::string& name, const std::string& ground) {
  for (const std::string& path : Plat::LeftTemporaryFiles(dataDir + "/scenario/" + name)) {
    std::string error;
    const std::shared_ptr<Plat::TFile> file = Plat::TFile::Open(path, Plat::TFile::TMode::Read, error);
    const i64 length = file ? file->Length() : -1;
    // Unopenable files and files too long for the stream's i32 length are skipped, as are files
    // whose header fails to read.
    if (length < 0 || length > INT32_MAX) continue;
    try {
      // The key is made from the scenario name, the same for every temporary file of that name.
      Data::TCryptoStream s(file, length, std::make_shared<const Data::TCipherKey>(name), path, 0,
                            static_cast<i32>(length));
      if (NamesGround(s, ground)) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

std::runtime_error GroundTaken(const std::string& dataDir, const std::string& name, const std::string& ground) {
  return std::runtime_error("the ground picture of \"" + Plat::ShownWithControls(name) + "\" would be \"" + ground +
                            "\", which is already in the scenario archive of " + dataDir + ": choose another name");
}

// Data::DataPath for a while: the archive finds its files through it.
class TDataPathFor {
 public:
  // The old path is restored in the destructor, so it comes back even when the archive throws.
  explicit TDataPathFor(const std::string& dir) : Saved(Data::DataPath) { Data::DataPath = dir + "/"; }
  ~TDataPathFor() { Data::DataPath = Saved; }
  TDataPathFor(const TDataPathFor&) = delete;
  TDataPathFor& operator=(const TDataPathFor&) = delete;

 private:
  std::string Saved;
};

}  // namespace

void CheckGeneratedScenarioName(const std::string& name) {
  // The size must exceed 4, so ".scn" alone fails and "a.scn" passes; the suffix is compared
  // case-blind, so ".SCN" and ".scn" both pass.
  bool ok = !name.empty() && name.size() <= 31 && name[0] != '.' && name.size() > 4 &&
            Data::CompareNames(name.c_str() + name.size() - 4, ".SCN") == 0;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and 0x7F are refused as control characters; bytes of 0x80 and above
    // pass.
    ok = ok && u >= 0x20 && u != 0x7F && std::string("/\\:*?").find(c) == std::string::npos;
  }
  if (!ok)
    throw std::runtime_error(
        "NAME must be 1 to 31 characters ending in \".scn\", with no control character, \"/\", \"\\\", \":\", \"*\" "
        "or \"?\", not starting with \".\"; not \"" + Plat::ShownWithControls(name) + "\"");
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
  // Masking to 28 bits leaves at most seven hex digits, padded to exactly seven: "g", seven digits
  // and ".bkg" make 12 characters.
  out.Ground = Base::Format("g%07x.bkg", NameHash(HashStart, name) & 0x0FFFFFFFu);
  out.Title = name.substr(0, name.size() - 4);
  // The facts are slash-separated, for example "/64/48/2/6/20/4/7/..."; chaining their hash onto
  // the name's makes every changed parameter change the ID.
  const std::string facts = Base::Format("/%d/%d/%d/%d/%d/%d/%u/%u", params.Width, params.Height, params.Players,
                                         params.Groups, params.Doodles, params.Cities, params.Seed, GeneratorVersion);
  out.NetworkID = (NameHash(NameHash(HashStart, name), facts)) | GeneratedNetworkIDBit;

  const bool packed = Plat::FileExists(dataDir + "/scenario.dat");
  // With neither a packed archive nor a scenario folder, there is nothing to collide with and the
  // names are taken as they are.
  if (!packed && !Plat::DirectoryExists(dataDir + "/scenario")) return out;
  TDataPathFor path(dataDir);
  const Data::TArchive archive("scenario", packed ? Data::TArchive::Packed : Data::TArchive::Directory);
  bool again = false;
  if (const auto* e = FindEntry(archive, name)) {
    // Remaking is allowed only over our own loose file that reads as a generated scenario with
    // this ground picture; anything else raises.
    again = IsOwnLooseFile(archive, *e, name) && WasGenerated(archive, name, out.Ground);
    if (!again)
      throw std::runtime_error("\"" + Plat::ShownWithControls(e->Name) + "\" is already in the scenario archive of " +
                               dataDir + " and is not a scenario generated under the name \"" +
                               Plat::ShownWithControls(name) + "\": choose another name");
  }
  if (const auto* e = FindEntry(archive, out.Ground)) {
    if (!IsOwnLooseFile(archive, *e, out.Ground)) throw GroundTaken(dataDir, name, out.Ground);
    // Unclaimed only when this is not a remake and no temporary file left by a killed run names
    // the picture.
    out.GroundUnclaimed = !again && !LeftByKilledRun(dataDir, name, out.Ground);
  }
  return out;
}

void CheckUnclaimedGround(const std::string& dataDir, const std::string& name, const TGeneratedNames& names,
                          const std::string& ground) {
  if (!names.GroundUnclaimed) return;
  std::string held;
  try {
    TDataPathFor path(dataDir);
    const bool packed = Plat::FileExists(dataDir + "/scenario.dat");
    const Data::TArchive archive("scenario", packed ? Data::TArchive::Packed : Data::TArchive::Directory);
    std::unique_ptr<Data::TStream> s(archive.OpenFile(names.Ground));
    held.resize(static_cast<std::size_t>(s->GetSize()));
    s->ReadBuffer(held.data(), static_cast<i32>(held.size()));
  } catch (const std::exception&) {
    // A failed read leaves held empty, which raises below like a different picture does.
    held.clear();
  }
  if (held.empty() || held != ground) throw GroundTaken(dataDir, name, names.Ground);
}

}  // namespace Builder
