// Our data tool: writes the demo data set, and lists or deciphers archives
// for debugging.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai_handler.h"
#include "engine/astreams/audio_list.h"
#include "engine/base/base.h"
#include "engine/data/archive.h"
#include "engine/data/safe_file.h"
#include "engine/platform/system/files.h"
#include "engine/platform/system/folder_lock.h"
#include "engine/platform/system/made_folders.h"
#include "engine/platform/system/replacement_file.h"
#include "engine/platform/system/text.h"
#include "tools/databuilder/archive_builder.h"
#include "tools/databuilder/sound_builder.h"
#include "tools/demodata/demo_data.h"
#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/scenario/generated_scenario_file.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  orvandia-data build DATADIR [--loose] [--no-films]\n"
               "                                           write the demo data set (packed by default)\n"
               "  orvandia-data ini PROGRAMDIR DATAPATH    write data.ini naming the data directory\n"
               "  orvandia-data list ARCHIVE               list an archive's files (ARCHIVE: x.dat or a folder)\n"
               "  orvandia-data extract ARCHIVE NAME OUT   write one file of an archive, deciphered\n"
               "  orvandia-data decipher FILE OUT          decipher a whole file keyed by its own name\n"
               "  orvandia-data sound ARCHIVE LIST ID OUT [--wav]\n"
               "                                           write one sound of an audio archive as stored,\n"
               "                                           or decoded into a WAV file\n"

               "  orvandia-data opponents OUTDIR           write the computer opponents' streams of the\n"
               "                                           demo missions' players, one file each\n"
               "  orvandia-data objectives OUTDIR          write the demo missions' objective texts, one\n"
               "                                           file each\n"
               "  orvandia-data scenario DATADIR NAME [WIDTH HEIGHT GROUPS DOODLES CITIES SEED]\n"
               "                                           write a generated scenario NAME (\"....scn\") and its\n"
               "                                           ground picture into DATADIR/scenario, offered for\n"
               "                                           network games\n");
  return 2;
}

// A whole decimal number from 0 to max; what names the argument in the error.
u32 Number(const std::string& text, const char* what, u32 max = UINT32_MAX) {
  u64 value = 0;
  bool ok = !text.empty() && text.size() <= 10;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) value = value * 10 + static_cast<u32>(c - '0');
  }
  if (!ok || value > max)
    throw std::runtime_error(Base::Format("%s must be a number from 0 to %u, not \"%s\"", what, max, text.c_str()));
  return static_cast<u32>(value);
}

// Opens an archive given as a path to its ".dat" file or its folder.
std::unique_ptr<Data::TArchive> OpenArchive(std::string path) {
  if (Plat::FileExists(path) && !Plat::DirectoryExists(path) &&
      !(path.size() > 4 && path.substr(path.size() - 4) == ".dat"))
    throw std::runtime_error(path + " is neither an archive file (NAME.dat) nor an archive folder");
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  u8 type = Data::TArchive::Directory;
  if (name.size() > 4 && name.substr(name.size() - 4) == ".dat") {
    name.resize(name.size() - 4);
    type = Data::TArchive::Packed;
  }
  Data::DataPath = dir;
  return std::make_unique<Data::TArchive>(name, type);
}

// Lists the archive; false when an entry reaches past the end of its file.
bool ListArchive(const Data::TArchive& archive) {
  i64 fileLength = -1;
  if (archive.Type == Data::TArchive::Packed) {
    std::string error;
    if (auto file = Plat::TFile::Open(archive.Path, Plat::TFile::TMode::Read, error)) fileLength = file->Length();
  }
  bool fits = true;
  for (i32 i = 0; i < archive.Count(); ++i) {
    const auto& e = archive.Entries[i];
    if (e.Offset == Data::TArchive::TFileEntry::Loose) {
      std::printf("%-31s  loose\n", e.Name);
      continue;
    }
    std::printf("%-31s  %10u bytes at %u%s\n", e.Name, e.Size, e.Offset, e.LooseFile >= 0 ? " (loose file overrides)" : "");
    if (static_cast<i64>(archive.DataOffset) + e.Offset + e.Size > fileLength) {
      Plat::WriteErrorLine(Base::Format("orvandia-data: %s reaches past the end of the archive", e.Name));
      fits = false;
    }
  }
  return fits;
}

// One entry of an audio archive: its stored bytes, or its frames as a WAV file.
std::string SoundEntry(Data::TArchive& archive, const std::string& listName, u32 id, bool wav) {
  TAudioList list;
  list.OpenFromArchive(&archive, listName, false);
  i32 index = -1;
  for (i32 i = 0; i < list.Entries.Count() && index < 0; ++i)
    if (list.Entries[i].ID == id) index = i;
  if (index < 0) throw std::runtime_error(Base::Format("no sound %u in %s", id, listName.c_str()));
  if (!wav) {
    const auto& e = list.Entries[index];
    std::string bytes(e.Size, '\0');
    list.ArchiveStream->SetPosition(static_cast<i64>(list.DataStart) + e.Offset);
    list.ArchiveStream->ReadBuffer(bytes.data(), static_cast<i32>(e.Size));
    return bytes;
  }
  std::unique_ptr<TAudioStream> stream(list.GetStream(id));
  std::vector<u8> frames;
  std::vector<u8> chunk(4096 * stream->BlockAlign);
  for (i32 n; (n = stream->Read(chunk.data(), std::min(4096, stream->Length - stream->Position))) > 0;)
    frames.insert(frames.end(), chunk.begin(), chunk.begin() + n * stream->BlockAlign);
  return Builder::WriteWav(stream->Format(), frames.data(), static_cast<i32>(frames.size() / stream->BlockAlign));
}

// The arguments of each command by the names the usage gives them, and
// which of them are paths.
struct TCommandArguments {
  const char* Command;
  std::vector<const char*> Names;
  std::vector<std::size_t> Paths;
};

const TCommandArguments Commands[] = {
    {"build", {"DATADIR"}, {0}},
    {"ini", {"PROGRAMDIR", "DATAPATH"}, {0, 1}},
    {"list", {"ARCHIVE"}, {0}},
    {"extract", {"ARCHIVE", "NAME", "OUT"}, {0, 2}},
    {"decipher", {"FILE", "OUT"}, {0, 1}},
    {"sound", {"ARCHIVE", "LIST", "ID", "OUT"}, {0, 3}},
    {"opponents", {"OUTDIR"}, {0}},
    {"objectives", {"OUTDIR"}, {0}},
    {"scenario", {"DATADIR", "NAME", "WIDTH", "HEIGHT", "GROUPS", "DOODLES", "CITIES", "SEED"}, {0}},
};

// The folders named, for the error.
std::string Named(const char* what, const std::vector<std::string>& folders) {
  std::string named;
  for (std::size_t i = 0; i < folders.size(); ++i)
    named += (i ? ", \"" : what) + Plat::DisplayPath(folders[i]) + "\"";
  return named;
}

// What a failed run left of the folders it made (the data folder's and
// those of each set of files alike), for its error.
std::string LeftFolders(const Plat::TFoldersLeft& left) {
  return Named(". These folders it made are left: \"", left.Made) +
         Named(". These folders it moved aside are left there, their names having been taken meanwhile: \"",
               left.Aside);
}

// The data set's folder for the length of this run, made where it is
// missing: no other run writes into it meanwhile. The folders are made,
// locked and written in one walk, and where this run made them, those very
// folders go again when the run fails, before another run may take them.
class TDataFolder {
 public:
  TDataFolder(const std::string& dir, bool make) {
    const auto waiting = [&dir](const std::string& what) {
      Plat::WriteErrorLine("orvandia-data: waiting for " + what + ", before writing into " + Plat::DisplayPath(dir));
    };
    std::string error;
    if (make && !Plat::CreateDirectories(dir, error, &Made)) {
      Plat::RemoveMadeDirectories(Made);
      throw std::runtime_error(
          Base::Format("Cannot create folder \"%s\". %s", Plat::DisplayPath(dir).c_str(), error.c_str()));
    }
    // Made again where a run it waited for failed and removed it.
    Lock = Plat::TFolderLock::Take(dir, waiting, error, make ? &Made : nullptr);
    if (Lock) return;
    Plat::RemoveMadeDirectories(Made);
    if (!make && error == Plat::SystemErrorText(ENOENT)) throw std::runtime_error("no such data folder: " + dir);
    throw std::runtime_error(
        Base::Format("Cannot lock folder \"%s\". %s", Plat::DisplayPath(dir).c_str(), error.c_str()));
  }
  ~TDataFolder() {
    if (!Done) {
      Lock->RemoveFile();
      Plat::RemoveMadeDirectories(Made);
    }
  }
  TDataFolder(const TDataFolder&) = delete;
  TDataFolder& operator=(const TDataFolder&) = delete;
  void Finish() { Done = true; }

 private:
  Plat::TMadeFolders Made;
  std::unique_ptr<Plat::TFolderLock> Lock;
  bool Done = false;
};

// What the scenario command wrote, and how to play it; a shortfall on
// standard error.
void ReportScenario(const Builder::TWrittenScenario& written) {
  const Builder::TScenarioParams& p = written.Params;
  const Builder::TScenarioCounts& placed = written.Placed;
  if (placed.Groups < p.Groups || placed.Doodles < p.Doodles || placed.Cities < p.Cities)
    Plat::WriteErrorLine(Base::Format(
        "orvandia-data: the map holds %d of %d groups, %d of %d doodles and %d of %d cities", placed.Groups,
        p.Groups, placed.Doodles, p.Doodles, placed.Cities, p.Cities));
  const std::string text = Base::Format(
      "Wrote the scenario %s (%d x %d fields, %d groups, %d doodles, %d cities) and its ground picture %s.\n"
      "To play it, start the game and choose \"Mehrspieler\", \"TCP/IP Verbindung\", \"OK\", \"ERSTELLEN\", "
      "\"%s\" (Gr\xF6\xDF" "e %dx%d) and \"OK\", then a party in the lobby and \"OK\": the computer plays the "
      "other party.\n",
      written.ScenarioPath.c_str(), p.Width, p.Height, placed.Groups, placed.Doodles, placed.Cities,
      written.GroundPath.c_str(), p.Title.c_str(), p.Width, p.Height);
  std::fputs(Plat::Cp1252ToUtf8(text).c_str(), stdout);
}

// The data folder as data.ini names it: the command line's paths count
// from the current folder, the game's from its own, so the file names the
// folder whole, as the system resolves the path (its links and "..").
// What the game would read back as another folder is refused, and so is a
// folder that was removed.
std::string IniDataPath(const std::string& path) {
  if (!Plat::DirectoryExists(path)) throw std::runtime_error("no such data folder: " + path);
  std::string resolved, error;
  if (!Plat::ResolvedFolder(path, resolved, error))
    throw std::runtime_error(Base::Format("Cannot resolve DATAPATH \"%s\". %s", Plat::DisplayPath(path).c_str(),
                                          error.c_str()));
  if (!Plat::HoldsInCp1252(resolved))
    throw std::runtime_error("Windows-1252 cannot hold DATAPATH as the system resolves it: \"" +
                             Plat::Utf8ToCp1252(resolved) + "\"");
  const std::string data = Plat::Utf8ToCp1252(resolved);
  if (data.find('\\') != std::string::npos)
    throw std::runtime_error("DATAPATH must not hold \"\\\", which the game reads as a folder separator: " + data);
  // The game's ini reader trims blanks and control characters at a value's
  // ends, and a line ends at a line break.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  if (static_cast<unsigned char>(data.front()) <= ' ' || static_cast<unsigned char>(data.back()) <= ' ' ||
      std::any_of(data.begin(), data.end(), control))
    throw std::runtime_error("data.ini cannot hold DATAPATH as written, with a blank at either end or a control "
                             "character: \"" + Plat::ShownWithControls(data) + "\"");
  return data;
}

// build DATADIR, then each option at most once.
bool BuildOptions(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  std::vector<std::string> seen;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if ((args[i] != "--loose" && args[i] != "--no-films") ||
        std::find(seen.begin(), seen.end(), args[i]) != seen.end())
      return false;
    seen.push_back(args[i]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A listing past a file-size limit fails as a written file does.
  Plat::KeepFileSizeLimitAnError();
  Plat::HoldStandardDescriptors();
  // Text inside the system is Windows-1252; the command line is UTF-8.
  // A path the game's text cannot hold would be written under another name.
  std::vector<std::string> args;
  const TCommandArguments* command = nullptr;
  for (const TCommandArguments& c : Commands)
    if (argc > 1 && std::string(argv[1]) == c.Command) command = &c;
  if (!command) return Usage();
  for (int i = 2; i < argc; ++i) {
    const std::size_t at = static_cast<std::size_t>(i - 2);
    if (!Plat::HoldsInCp1252(argv[i])) {
      const bool named = at < command->Names.size();
      std::fprintf(stderr, "orvandia-data: Windows-1252 cannot hold %s%s \"%s\"\n", named ? "" : "the argument",
                   named ? command->Names[at] : "", argv[i]);
      return 1;
    }
    args.push_back(Plat::Utf8ToCp1252(argv[i]));
    // A path given here names that very file.
    if (std::find(command->Paths.begin(), command->Paths.end(), at) != command->Paths.end())
      Plat::TakeAsWritten(args.back());
  }
  args.insert(args.begin(), command->Command);
  // Players' streams hold their computer opponent's.
  AIHandler::ConnectToWorld();
  // Whatever a failed run's clean-ups leave, its error names.
  const Plat::TLeftFoldersRecord left;
  int status = 0;
  try {
    const std::string& cmd = args[0];
    if (cmd == "build" && BuildOptions(args)) {
      const auto has = [&args](const char* option) { return std::find(args.begin() + 2, args.end(), option) != args.end(); };
      TDataFolder folder(args[1], true);
      Builder::WriteDemoData(args[1], has("--loose") ? Builder::TArchiveForm::Loose : Builder::TArchiveForm::Packed,
                             !has("--no-films"));
      folder.Finish();
    } else if (cmd == "ini" && args.size() == 3) {
      Builder::WriteDataIni(args[1], IniDataPath(args[2]));
    } else if (cmd == "list" && args.size() == 2) {
      if (!ListArchive(*OpenArchive(args[1]))) status = 1;
    } else if (cmd == "extract" && args.size() == 4) {
      auto archive = OpenArchive(args[1]);
      std::unique_ptr<Data::TStream> in(archive->OpenFile(args[2]));
      std::string bytes(static_cast<std::size_t>(in->GetSize()), '\0');
      in->ReadBuffer(bytes.data(), static_cast<i32>(bytes.size()));
      Builder::WritePlain(args[3], bytes);
    } else if (cmd == "decipher" && args.size() == 3) {
      Builder::WritePlain(args[2], Builder::ReadEnciphered(args[1]));
    } else if (cmd == "sound" && (args.size() == 5 || (args.size() == 6 && args[5] == "--wav"))) {
      auto archive = OpenArchive(args[1]);
      Builder::WritePlain(args[4], SoundEntry(*archive, args[2], Number(args[3], "ID"), args.size() == 6));
    } else if (cmd == "scenario" && args.size() >= 3 && args.size() <= 9) {
      Builder::TScenarioParams p;
      i32* values[] = {&p.Width, &p.Height, &p.Groups, &p.Doodles, &p.Cities};
      const char* names[] = {"WIDTH", "HEIGHT", "GROUPS", "DOODLES", "CITIES"};
      for (std::size_t i = 3; i < args.size() && i < 8; ++i)
        *values[i - 3] = static_cast<i32>(Number(args[i], names[i - 3], INT32_MAX));
      if (args.size() == 9) p.Seed = Number(args[8], "SEED");
      Builder::CheckGeneratedScenarioName(args[2]);
      // From the look at what the data set holds to the last rename.
      TDataFolder folder(args[1], false);
      ReportScenario(Builder::WriteGeneratedScenario(args[1], args[2], p));
    } else if (cmd == "opponents" && args.size() == 2) {
      const std::vector<std::string> streams = Builder::DemoOpponentStreams();
      for (std::size_t i = 0; i < streams.size(); ++i)
        Builder::WritePlain(args[1] + "/opponent" + std::to_string(i), streams[i]);
    } else if (cmd == "objectives" && args.size() == 2) {
      const std::vector<std::string> texts = Builder::DemoObjectiveTexts();
      for (std::size_t i = 0; i < texts.size(); ++i)
        Builder::WritePlain(args[1] + "/objective" + std::to_string(i), texts[i]);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    Plat::WriteErrorLine(std::string("orvandia-data: ") + e.what() + LeftFolders(left.Left()));
    status = 1;
  }
  // What was listed must have reached its reader.
  std::string error;
  if (!Plat::CloseStandardOutput(error)) {
    Plat::WriteErrorLine("orvandia-data: Cannot write standard output" + (error.empty() ? "" : ". " + error));
    status = 1;
  }
  return status;
}
