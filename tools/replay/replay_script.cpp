/*
 * Runs a text script of commands against one headless game and reports each executed action, each
 * requested hash and each return to the menu through the caller's output function. RunScript
 * numbers the lines and feeds them to a TRunner, which strips comments, splits words and
 * dispatches on the first word in Command. The first command that needs a game creates it, seeded
 * with any earlier seed and given any earlier answers, so "seed" must come before that command.
 * Parse errors and game errors are rethrown with the line number in front.
 */
#include "tools/replay/replay_script.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "engine/base/base.h"
#include "game/control/game.h"
#include "game/control/headless_game.h"
#include "tools/replay/fighting_player.h"
#include "world/scenario/scenario.h"

namespace Replay {

namespace {

// Indexed by action type; ActionTypeOf starts its name search at entry 1, so "none" cannot be
// posted by name.
constexpr const char* ActionNames[] = {"none",          "endturn",   "attackgroup",  "result",      "select",
                                       "move",          "castspell", "makecamp",     "breakcamp",   "markunits",
                                       "entercity",     "attackcity", "enterbuilding", "leavecity", "movecityunit",
                                       "battleorders",  "visitmerchant", "purchase",  "answer"};
// Nineteen entries, so the types that can be posted run from 1 to 18.
constexpr u32 ActionCount = sizeof ActionNames / sizeof ActionNames[0];

// Zero-padded to 16 digits, so a hash of 255 prints as 00000000000000ff.
std::string Hex(u64 hash) { return Base::Format("%016llx", static_cast<unsigned long long>(hash)); }

// A whole word as a number as C writes it (decimal, 0x hex, leading-0
// octal), negative allowed (words are 32 bits).
bool ParseNumber(const std::string& word, i64& value) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the radix from the prefix: "0x1f" gives 31, "017" gives 15 and "-1" gives -1.
  const long long n = std::strtoll(word.c_str(), &end, 0);
  // A trailing character, as in "12a", leaves end short of the terminator and is refused; the
  // range admits both signed and unsigned 32-bit spellings, so -1 and 4294967295 both pass.
  if (*end != 0 || errno != 0 || n < INT32_MIN || n > UINT32_MAX) return false;
  value = n;
  return true;
}

class TRunner {
 public:
  explicit TRunner(const std::function<void(const std::string&)>& output) : Output(output) {}

  void Line(i32 number, const std::string& text) {
    // Everything from the first '#' on is dropped before the split on whitespace, so a blank line
    // or a comment-only line yields no words and is skipped.
    std::istringstream in(text.substr(0, text.find('#')));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return;
    // Sampled before the command runs, so "menu" is reported only when this line's command ended a
    // game that was running.
    const bool running = Headless && Headless->Running();
    try {
      Command(words);
    } catch (const std::exception& e) {
      // The message keeps the original error text after the line prefix.
      throw std::runtime_error(Base::Format("line %d: %s", number, e.what()));
    }
    if (running && !Headless->Running()) Output("menu");
  }

 private:
  i64 Number(const std::vector<std::string>& words, std::size_t index, i64 low, i64 high) {
    i64 value = 0;
    // A missing word fails here too, so a short command gets the same range message as a bad
    // number.
    if (index >= words.size() || !ParseNumber(words[index], value) || value < low || value > high)
      throw std::invalid_argument(Base::Format("\"%s\" needs a number from %lld to %lld", words[0].c_str(),
                                               static_cast<long long>(low), static_cast<long long>(high)));
    return value;
  }

  void Arguments(const std::vector<std::string>& words, std::size_t count) {
    // The command word counts as well, so a count of 1 means exactly two words.
    if (words.size() != count + 1)
      throw std::invalid_argument(Base::Format("\"%s\" takes %zu argument(s)", words[0].c_str(), count));
  }

  // A save's name is a file name in the save folder, as the menu's are:
  // nothing that leads out of it, and no hidden name, which may be the
  // shape of a writer's temporary file that the next save removes as left
  // behind.
  static const std::string& SaveName(const std::vector<std::string>& words) {
    const std::string& name = words[1];
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
      throw std::invalid_argument(Base::Format("\"%s\" takes a file name in the save folder, not \"%s\"",
                                               words[0].c_str(), name.c_str()));
    // The name cannot be empty, because stream extraction never yields an empty word, so name[0]
    // exists.
    if (name[0] == '.')
      throw std::invalid_argument(Base::Format("\"%s\" takes a file name that does not begin with a dot, not \"%s\"",
                                               words[0].c_str(), name.c_str()));
    return name;
  }

  Main::THeadlessGame& TheGame() {
    if (!Headless) {
      // Creating the game uses the seed; after this, "seed" is refused.
      Headless = std::make_unique<Main::THeadlessGame>(Seed);
      // Answers queued before the start move into the game, which leaves the runner's queue empty.
      Headless->PageAnswers = std::move(Answers);
      Headless->OnAction = [this](const GameData::TActionRecord& record, u64 hash) {
        // Executed counts across the whole script, loads included, so the first reported action is
        // 1.
        Output(Base::Format("action %d %s %s", ++Executed, ActionName(record.Type()).c_str(), Hex(hash).c_str()));
      };
    }
    return *Headless;
  }

  Main::THeadlessGame& RunningGame() {
    if (!Headless || !Headless->Running()) throw std::invalid_argument("no game is running");
    return *Headless;
  }

  void Command(const std::vector<std::string>& w) {
    const std::string& c = w[0];
    if (c == "seed") {
      Arguments(w, 1);
      if (Headless) throw std::invalid_argument("\"seed\" comes before the game starts");
      Seed = static_cast<u32>(Number(w, 1, 0, UINT32_MAX));
    } else if (c == "mission") {
      Arguments(w, 1);
      TheGame().StartMission(static_cast<i32>(Number(w, 1, 1, INT32_MAX)));
    } else if (c == "scenario") {
      Arguments(w, 1);
      TheGame().StartScenario(w[1]);
    } else if (c == "act") {
      // The type word plus up to 13 values fill Words[0] through Words[13].
      if (w.size() < 2 || w.size() > 15) throw std::invalid_argument("\"act\" takes a type and up to 13 words");
      const i32 type = ActionTypeOf(w[1]);
      if (type < 0) throw std::invalid_argument(Base::Format("unknown action \"%s\"", w[1].c_str()));
      GameData::TActionRecord record;
      record.Words[0] = static_cast<u32>(type);
      // Negative values wrap through the u32 cast, so -1 is stored as 0xFFFFFFFF.
      for (std::size_t i = 2; i < w.size(); ++i) record.Words[i - 1] = static_cast<u32>(Number(w, i, INT32_MIN, UINT32_MAX));
      RunningGame().Act(record);
    } else if (c == "answer") {
      Arguments(w, 1);
      // Before a game exists, the answer waits in Answers; TheGame moves it into the game when it
      // creates one.
      const i32 choice = static_cast<i32>(Number(w, 1, 1, INT32_MAX));
      (Headless ? Headless->PageAnswers : Answers).push_back(choice);
    } else if (c == "fight") {
      Arguments(w, 1);
      PlayFightingTurns(RunningGame(), static_cast<i32>(Number(w, 1, 1, 100000)));
    } else if (c == "steps") {
      Arguments(w, 1);
      Main::THeadlessGame& game = RunningGame();
      // The loop stops early once the game stops running, so a count larger than needed does no
      // harm.
      for (i64 n = Number(w, 1, 0, 10000000); n > 0 && game.Running(); --n) game.Step();
    } else if (c == "settle") {
      Arguments(w, 0);
      RunningGame().Settle();
    } else if (c == "global") {
      Arguments(w, 2);
      const i64 index = Number(w, 1, 0, GameData::GlobalCount - 1);
      const i64 value = Number(w, 2, INT32_MIN, INT32_MAX);
      // Called only for its check that a game is running; the write itself goes through Game.
      RunningGame();
      Game->Scenario->Globals[index] = static_cast<i32>(value);
    } else if (c == "save") {
      Arguments(w, 1);
      RunningGame().Save(SaveName(w));
    } else if (c == "load") {
      Arguments(w, 1);
      // Uses TheGame rather than RunningGame, so a load can start the script's game with no
      // mission first.
      TheGame().Load(SaveName(w));
    } else if (c == "hash") {
      Arguments(w, 0);
      Output("state " + Hex(Main::GameStateHash()));
    } else {
      throw std::invalid_argument(Base::Format("unknown command \"%s\"", c.c_str()));
    }
  }

  // A reference, so the caller's function must outlive the runner, as it does inside RunScript.
  const std::function<void(const std::string&)>& Output;
  u32 Seed = 1;
  i32 Executed = 0;
  // Answers given before the game starts.
  std::deque<i32> Answers;
  std::unique_ptr<Main::THeadlessGame> Headless;
};

}  // namespace

i32 ActionTypeOf(const std::string& word) {
  // Names are tried first, from type 1 up; a numeric word then maps to itself when it lies within
  // 1..18, so "5" gives 5, while "0" and "19" give -1.
  for (u32 t = 1; t < ActionCount; ++t)
    if (word == ActionNames[t]) return static_cast<i32>(t);
  i64 n = 0;
  return ParseNumber(word, n) && n >= 1 && n < ActionCount ? static_cast<i32>(n) : -1;
}

// A type beyond the table prints as its decimal number.
std::string ActionName(u32 type) { return type < ActionCount ? ActionNames[type] : std::to_string(type); }

void RunScript(const std::string& script, const std::function<void(const std::string&)>& output) {
  TRunner runner(output);
  std::istringstream in(script);
  i32 number = 0;
  // Lines are numbered from 1 for the error prefix; the first error stops the script.
  for (std::string line; std::getline(in, line);) runner.Line(++number, line);
}

}  // namespace Replay
