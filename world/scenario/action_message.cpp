// The action message between machines, and how a remote player's thread
// judges what arrives: a message from another machine is trusted with
// nothing it could not have sent in a game that is in step.
#include <algorithm>

#include "engine/base/base.h"
#include "engine/platform/net/dplay_types.h"
#include "world/locations/city.h"
#include "world/scenario/action.h"

namespace GameData {

namespace {

// Index of the last word of a record: the checks read words 0 to 13, and word 0 is the type.
constexpr i32 LastWord = 13;
constexpr u32 HighestSpell = 61;  // map spells; battle spells travel as battle orders
// Answer words below this are refused, except the single value 1.
constexpr u32 FirstAnswer = 2000;

// Always returns false, so a check can fill in the error and reject in one return statement.
bool OutOfRange(std::string& error, u32 type, i32 word, u32 value) {
  error = Base::Format("action type %u has %u in word %d", type, value, word);
  return false;
}

}  // namespace

// Writes the header words Size, Kind and Sequence, then the record; Decode reads them back in this
// same order.
std::vector<u8> TActionMessage::Encode() const {
  Data::TMemoryStream s;
  Data::WriteU32(s, Size);
  Data::WriteU32(s, Kind);
  Data::WriteU32(s, Sequence);
  Record.Write(s);
  return s.Memory();
}

// The byte count is checked before anything is read, so the reads never run past the buffer. The
// header read back must then give the same size and the action kind, or the message is refused
// with error set. On failure, out may already hold the fields that were read.
bool TActionMessage::Decode(std::span<const u8> bytes, TActionMessage& out, std::string& error) {
  if (bytes.size() != StreamSize) {
    error = Base::Format("a message of %zu bytes is no action message", bytes.size());
    return false;
  }
  Data::TMemoryStream s(std::vector<u8>(bytes.begin(), bytes.end()));
  out.Size = Data::ReadU32(s);
  out.Kind = Data::ReadU32(s);
  out.Sequence = Data::ReadU32(s);
  out.Record.Read(s);
  if (out.Size != StreamSize || out.Kind != ActionKind) {
    error = Base::Format("a message of size %u and kind %u is no action message", out.Size, out.Kind);
    return false;
  }
  return true;
}

// Rejects any record that a peer in step could not have sent. Word 0 picks the type, and each type
// sets how many words after it it uses and their ranges. Every later word up to LastWord must be
// zero. For example, atSelect uses word 1 only, so a nonzero word 5 is refused with an error
// naming the type, word 5 and its value.
bool CheckRemoteRecord(const TActionRecord& record, i32 mapWidth, i32 mapHeight, i32 playerCount,
                       std::string& error) {
  const u32* w = record.Words;
  const u32 type = w[0];
  // A negative map size counts as zero, which makes every coordinate check below fail.
  const auto width = static_cast<u32>(std::max(mapWidth, 0));
  const auto height = static_cast<u32>(std::max(mapHeight, 0));
  i32 used = 0;
  switch (type) {
    case atEndTurn:
    case atLeaveCity:
      break;
    case atAttackGroup:
    case atAttackCity:
    case atEnterBuilding:
      // Follow-ups of a walk: every machine makes its own.
      error = Base::Format("action type %u is never sent between machines", type);
      return false;
    case atResult:
      used = 1;
      if (w[1] < arDone || w[1] > arStopped) return OutOfRange(error, type, 1, w[1]);
      break;
    case atSelect:
      used = 1;
      break;
    case atMove:
      used = 7;
      if (w[1] >= width) return OutOfRange(error, type, 1, w[1]);
      if (w[2] >= height) return OutOfRange(error, type, 2, w[2]);
      if (w[3] > 2) return OutOfRange(error, type, 3, w[3]);
      // Only bits 0 and 8 may be set: 0x0100 passes and 0x0002 fails.
      if ((w[4] & ~0x0101u) != 0) return OutOfRange(error, type, 4, w[4]);
      if (w[7] > 1) return OutOfRange(error, type, 7, w[7]);
      break;
    case atCastSpell:
      used = 4;
      if (w[1] == 0) return OutOfRange(error, type, 1, w[1]);
      if (w[2] == 0 || w[2] > HighestSpell) return OutOfRange(error, type, 2, w[2]);
      if (w[3] >= width) return OutOfRange(error, type, 3, w[3]);
      if (w[4] >= height) return OutOfRange(error, type, 4, w[4]);
      break;
    case atMakeCamp:
    case atBreakCamp:
    case atEnterCity:
      used = 1;
      if (w[1] == 0) return OutOfRange(error, type, 1, w[1]);
      break;
    case atMarkUnits:
      used = 1;
      if (w[1] > 0xFFFFFFu) return OutOfRange(error, type, 1, w[1]);
      break;
    case atMoveCityUnit:
      used = 4;
      if (w[1] > clRecruits) return OutOfRange(error, type, 1, w[1]);
      if (w[2] == 0) return OutOfRange(error, type, 2, w[2]);
      if (w[3] > clRecruits) return OutOfRange(error, type, 3, w[3]);
      // Read as signed, so 0xFFFFFFFF (-1) passes while 0xFFFFFFFE (-2) fails.
      if (static_cast<i32>(w[4]) < -1) return OutOfRange(error, type, 4, w[4]);
      break;
    case atBattleOrders:
      // The battle screen checks the orders of a side.
      used = LastWord;
      break;
    case atVisitMerchant:
      used = 1;
      if (w[1] >= MerchantCount) return OutOfRange(error, type, 1, w[1]);
      break;
    case atPurchase:
      used = 4;
      if (w[1] > pkBuyDrink) return OutOfRange(error, type, 1, w[1]);
      if (w[2] == 0) return OutOfRange(error, type, 2, w[2]);
      // Word 3 must be an index below the player count; with no players, every value fails.
      if (w[3] >= static_cast<u32>(std::max(playerCount, 0))) return OutOfRange(error, type, 3, w[3]);
      break;
    case atConversationAnswer:
      used = 1;
      // Accepts 1 or any value from FirstAnswer on: 0, 2 and 1999 fail, and 2000 passes.
      if (w[1] != 1 && w[1] < FirstAnswer) return OutOfRange(error, type, 1, w[1]);
      break;
    default:
      error = Base::Format("unknown action type %u", type);
      return false;
  }
  // Words after the last one the type uses must be zero; for atMove (used 7) these are words 8 to
  // 13.
  for (i32 i = used + 1; i <= LastWord; ++i)
    if (w[i] != 0) return OutOfRange(error, type, i, w[i]);
  return true;
}

// Accepts a sequence from the counter up to MaxSequenceLead ahead of it. With the counter at 40, a
// sequence of 39 names an action already played, and 40 + MaxSequenceLead is the furthest one
// accepted. The first test ensures the subtraction below never wraps.
bool CheckSequence(u32 sequence, u32 actionCounter, std::string& error) {
  if (sequence < actionCounter) {
    error = Base::Format("action %u came after action %u had been played", sequence, actionCounter - 1);
    return false;
  }
  if (sequence - actionCounter > MaxSequenceLead) {
    error = Base::Format("action %u is too far ahead of action %u", sequence, actionCounter);
    return false;
  }
  return true;
}

// Sorts one received message into Ignore, EndSession or Replay. System messages end the session
// only for a lost session, a departed player or a departed host, each with its own cause; any
// other system code is ignored. Data from any other sender must decode, then pass
// CheckRemoteRecord, then CheckSequence. The first failing check's error becomes the reason, with
// cause OutOfStep. Only on Replay does message hold a decoded record ready to post.
TRemoteVerdict JudgeRemoteMessage(u32 from, std::span<const u8> data, const TRemoteContext& context,
                                  TActionMessage& message, std::string& reason, TSessionEnd& cause) {
  if (from == Plat::DPID_SYSMSG) {
    u32 code = 0;
    // The code is the first four bytes, low byte first; data shorter than four bytes leaves it at
    // 0.
    if (data.size() >= 4) code = data[0] | data[1] << 8 | data[2] << 16 | static_cast<u32>(data[3]) << 24;
    switch (code) {
      case Plat::DPSYS_SESSIONLOST:
        reason = "the connection to the session was lost";
        cause = TSessionEnd::ConnectionLost;
        break;
      case Plat::DPSYS_DESTROYPLAYERORGROUP:
        reason = "a player left the session";
        cause = TSessionEnd::PlayerLeft;
        break;
      case Plat::DPSYS_HOST:
        reason = "the host left the session";
        cause = TSessionEnd::HostLeft;
        break;
      default: return TRemoteVerdict::Ignore;
    }
    reason = "Network game ended: " + reason + ".";
    return TRemoteVerdict::EndSession;
  }
  std::string error;
  if (!TActionMessage::Decode(data, message, error) ||
      !CheckRemoteRecord(message.Record, context.MapWidth, context.MapHeight, context.PlayerCount, error) ||
      !CheckSequence(message.Sequence, context.ActionCounter, error)) {
    reason = "Network game ended: " + error + ".";
    cause = TSessionEnd::OutOfStep;
    return TRemoteVerdict::EndSession;
  }
  return TRemoteVerdict::Replay;
}

}  // namespace GameData
