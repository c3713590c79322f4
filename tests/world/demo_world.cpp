/*
 * Builds the demo world used by the scenario tests. The constructor writes the given scenario
 * files as loose enciphered files, connects the test opponent, and then creates the archives and
 * the global data; the destructor frees these in reverse. ScenarioFile reads one whole archive
 * entry, while Load and Save pass scenario bytes through memory streams.
 */
#include "tests/world/demo_world.h"

#include "tests/world/world_fixture.h"
#include "tools/databuilder/archive_builder.h"
#include "world/data2/global_data.h"

namespace WorldTest {

TDemoWorld::TDemoWorld(const std::vector<std::pair<std::string, std::string>>& scenarioFiles) {
  // These files must exist before CreateArchives runs, so that the scenario archive includes them.
  for (const auto& [name, bytes] : scenarioFiles) Builder::WriteEnciphered(Data.Folder().File("scenario/" + name), bytes);
  ConnectTestOpponent();
  Data2::CreateArchives();
  Data2::CreateGlobalData();
}

TDemoWorld::~TDemoWorld() {
  Data2::FreeGlobalData();
  Data2::FreeArchives();
}

std::string TDemoWorld::ScenarioFile(const std::string& name) const {
  std::unique_ptr<Data::TStream> file(Data2::ScenarioArchive->OpenFile(name));
  // The buffer is sized from the stream, so a single ReadBuffer fills the whole string.
  std::string bytes(static_cast<std::size_t>(file->GetSize()), '\0');
  file->ReadBuffer(bytes.data(), static_cast<i32>(bytes.size()));
  return bytes;
}

std::unique_ptr<GameData::TScenario> TDemoWorld::Load(const std::string& bytes) {
  auto scenario = std::make_unique<GameData::TScenario>();
  Data::TMemoryStream s(bytes);
  scenario->Load(s);
  return scenario;
}

std::string TDemoWorld::Save(const GameData::TScenario& scenario) {
  Data::TMemoryStream s;
  scenario.Save(s);
  return s.AsString();
}

}  // namespace WorldTest
