// A player's fog of war: per field unexplored, explored or visible, from the
// sight of the player's and its allies' groups, its sight areas and the
// cities it sees into; and the mini map's picture of it.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/data/data_object.h"

namespace Gfx {
class TSprite;
}

namespace GameData {

class TPlayer;
class TScenario;
class TArea;
class TGroup;

enum TFogState : u8 { fsUnexplored = 0, fsExplored = 1, fsVisible = 2 };

class TFog : public Data::TDataObject {
 public:
  // Takes the map size of the player's scenario; raises "Cannot construct
  // TFog object!" when it cannot be made.
  explicit TFog(TPlayer* player);
  ~TFog() override;
  TFog(const TFog&) = delete;
  TFog& operator=(const TFog&) = delete;

  void Assign(const Data::TDataObject* source) override;
  // The states of the map's fields, row after row; the size is the map's.
  void Load(Data::TStream& s) override;
  void Save(Data::TStream& s) const override;
  void Clear() override { Reset(); }
  void Reset();

  u8 GetState(i32 x, i32 y, u8 defaultState) const;
  void SetState(i32 x, i32 y, u8 state);
  void RaiseArea(const TArea& area, u8 state);
  void HideArea(const TArea& area);
  bool IsAnyFieldVisible(const TArea& area) const;
  bool IsAreaExplored(const TArea& area) const;

  // One recomputation: the sources, the sight they give, with sightings
  // (the current player's, with notice) and the seen prototypes when asked,
  // and the overlay.
  void Recompute(bool sightings);
  void CollectSightSources();
  // What was visible and no source sees now is dimmed, and every source
  // gives its sight. While nothing else changed the states since the last
  // update, only the spreads and areas that went are taken out and those
  // that came are added: a group that moved changes its own sight alone.
  void Update();
  void SpreadSight(i32 source);
  void RevealArea(i32 area);
  // Visible fields become explored.
  void DimVisible();
  void ClearSightSources();

  // The two sprites that soften the fog's edges over a field (null: none).
  void GetEdgeSprites(i32 x, i32 y, Gfx::TSprite*& first, Gfx::TSprite*& second) const;
  // No edge sprite of the global data reaches beyond a field of the given size.
  static bool EdgeSpritesFit(i32 fieldSize);
  // Redraws the mini map's picture from the states and the groups in sight.
  void UpdateOverlay();

  TPlayer* Player;
  TScenario* Scenario;
  i32 Width;
  i32 Height;
  std::vector<u8> States;
  // Width x Height pixels of 32-bit ARGB.
  std::unique_ptr<Gfx::TSprite> Overlay;
  std::vector<const TGroup*> SightGroups;
  std::vector<const TArea*> SightAreas;
  // Scratch of SpreadSight, out of reach and level between spreads.
  std::vector<u16> Reach;
  std::vector<i8> MaxAngle;

 private:
  // The 3 x 3 block around a field: a bit per field at least in the state.
  u32 EdgeMask(i32 x, i32 y, u8 state) const;

  // The fields a spread made visible, by its start (field and reach): a
  // spread depends on nothing else while the map's heights and the sight
  // rules stay, and most groups stand where they stood at the last update.
  // Update checks the kept spreads against the heights and rules first;
  // SpreadSight called alone spreads afresh.
  std::unordered_map<u64, std::vector<u32>> SightMemo;
  std::size_t SightMemoFields = 0;
  std::vector<i16> SightMemoHeights;
  i64 SightMemoRules[3] = {};
  bool SightMemoOpen = false;
  // False when the kept spreads were dropped.
  bool OpenSightMemo();
  // A source's spread by its start: the field and the reach.
  bool SpreadKey(i32 source, u64& key) const;
  // The spread kept for the start, made and kept when there is none yet.
  const std::vector<u32>& KeptSpread(u64 key);
  // A spread afresh: shows the fields it makes visible and returns them.
  std::vector<u32> Spread(u64 key);

  // What the last Update counted: per field the spreads and areas that see
  // it (a field is visible where one does), the spreads' starts (sorted) and
  // the areas' fields, and the states it left.
  std::vector<u16> Cover;
  std::vector<u64> CoveredSpreads;
  std::vector<u32> CoveredAreaFields;
  std::vector<u8> UpdatedStates;
  // Update's scratch.
  std::vector<u64> SpreadKeys, Gone, Came;
  std::vector<u32> AreaFields;

  // What the overlay's pixels show: the state each field was drawn from,
  // the fields under the group markers, and the pixels drawn into. While
  // the pixels are the same, a redraw paints only the fields whose state
  // changed and those the markers left; the map picture is redrawn on
  // every arrival, and an arrival changes a few spreads.
  std::vector<u8> DrawnStates;
  std::vector<u32> DrawnMarks;
  const u8* DrawnPixels = nullptr;
};

}  // namespace GameData
