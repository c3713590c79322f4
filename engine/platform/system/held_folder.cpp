/*
 * Keeps, under one mutex, a registry of the live held folders: each one joins it with a fresh id
 * when made and leaves it when destroyed. Innermost picks the held folder with the most components
 * that begins a path, then goes down through the folders it holds inside, with Descend walking to
 * and caching new ones. ReadPath turns the result into a descriptor plus a relative rest. Hold and
 * Status find a held folder by id, so a walk that outlives it finds nothing.
 */
#include "engine/platform/system/held_folder.h"

#include <fcntl.h>

#include <algorithm>
#include <mutex>

#include "engine/platform/system/folder_walk.h"

namespace Plat {

namespace {

// The folders held for this run, and the folders held inside them.
std::mutex heldMutex;
// Raw pointers: each may be used only while heldMutex is locked, since the destructor erases its
// own.
std::vector<THeldFolder*> heldFolders;
// Ids are never reused, so an id kept past a held folder's end matches none.
std::uint64_t lastHeldId = 0;

TDescriptor Duplicate(const TDescriptor& folder) { return TDescriptor(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0)); }

}  // namespace

// Parts drops "" and "." components, so "a//b/./c" gives a, b, c.
THeldFolder::THeldFolder(const std::string& native, int folder)
    : Native(native),
      Absolute(!native.empty() && native[0] == '/'),
      Folder(std::make_shared<const TDescriptor>(::fcntl(folder, F_DUPFD_CLOEXEC, 0))) {
  for (const std::string& part : RawComponents(native))
    if (Meaningful(part)) Parts.push_back(part);
  // Registered only once Parts is filled, so Innermost never sees a half-made entry.
  const std::lock_guard<std::mutex> lock(heldMutex);
  Id = ++lastHeldId;
  heldFolders.push_back(this);
}

THeldFolder::~THeldFolder() {
  const std::lock_guard<std::mutex> lock(heldMutex);
  heldFolders.erase(std::remove(heldFolders.begin(), heldFolders.end(), this), heldFolders.end());
}

THeldFolder::TStart THeldFolder::Innermost(const std::vector<std::string>& raw, bool absolute, TReach reach) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  THeldFolder* best = nullptr;
  TStart start;
  for (THeldFolder* held : heldFolders) {
    // Of equally deep held folders, the one registered first stays best.
    if (held->Absolute != absolute || (best && held->Parts.size() <= best->Parts.size())) continue;
    std::size_t at = 0, matched = 0;
    bool inside = true;
    // Held Parts {data, set}, raw {data, "", set, x}: "" is skipped, set matches at index 2, at
    // becomes 3, so Rest points at x.
    for (; at < raw.size() && matched < held->Parts.size(); ++at) {
      if (!Meaningful(raw[at])) continue;
      if (raw[at] != held->Parts[matched++]) {
        inside = false;
        break;
      }
    }
    if (inside && matched == held->Parts.size()) {
      best = held;
      start.Rest = at;
    }
  }
  if (!best) return start;
  start.Folder = best->Folder;
  start.Path = best->Native;
  start.Held = best->Id;
  // Down the folders held inside it; a read holds those on its way, and
  // the one it lists.
  for (; start.Rest < raw.size(); ++start.Rest) {
    const std::string& part = raw[start.Rest];
    if (!Meaningful(part)) continue;
    // Past "..", the path is no longer known by its components from the held folder.
    if (part == "..") break;
    const bool atEnd = std::none_of(raw.begin() + static_cast<std::ptrdiff_t>(start.Rest) + 1, raw.end(), Meaningful);
    // TReach::Walk never holds new folders; it only follows ones already held.
    const bool hold = reach == TReach::ReadListing || (reach == TReach::ReadEntry && !atEnd);
    // On failure Rest stays at the component not gone down.
    if (!best->Descend(start, part, hold)) break;
  }
  return start;
}

bool THeldFolder::Descend(TStart& start, const std::string& part, bool hold) {
  // Inner is keyed by the slash-joined path from the held folder.
  const std::string inside = start.Inside.empty() ? part : start.Inside + "/" + part;
  auto it = Inner.find(inside);
  if (it == Inner.end()) {
    // The cap counts every folder held inside this one, those held by writes included.
    if (!hold || Inner.size() >= MostHeldByReads) return false;
    // Walked to as a write's path is, links followed only where a write
    // would follow them; never held where it is none.
    TWalk walk;
    walk.Folder = Duplicate(*start.Folder);
    walk.FolderPath = start.Path;
    walk.Pending.push_back(part);
    std::string error;
    TStep step;
    TStepEnd end;
    // The walk steps through this one component by the walk's own rules, links included, until it
    // stops going on.
    while ((end = walk.Step(step, false, error)) == TStepEnd::Went) {
    }
    // Missing, Failed or Found holds nothing; the error text is dropped.
    if (end != TStepEnd::Done || !walk.Folder.Valid()) return false;
    it = Inner.emplace(inside, TInner{std::make_shared<const TDescriptor>(std::move(walk.Folder)), walk.FolderPath})
             .first;
  }
  start.Folder = it->second.Folder;
  start.Path = it->second.Path;
  start.Inside = inside;
  return true;
}

// The first folder held at inside wins: a later caller's folder is dropped and it gets a duplicate
// of the kept one.
TDescriptor THeldFolder::Hold(std::uint64_t held, const std::string& inside, TDescriptor folder,
                              const std::string& path) {
  std::shared_ptr<const TDescriptor> kept;
  {
    const std::lock_guard<std::mutex> lock(heldMutex);
    for (THeldFolder* h : heldFolders) {
      if (h->Id != held) continue;
      auto it = h->Inner.find(inside);
      if (it == h->Inner.end())
        it = h->Inner.emplace(inside, TInner{std::make_shared<const TDescriptor>(std::move(folder)), path}).first;
      kept = it->second.Folder;
      break;
    }
  }
  // A duplicate, so the caller owns its descriptor whatever happens to the held one.
  return kept ? Duplicate(*kept) : std::move(folder);
}

bool THeldFolder::Status(std::uint64_t held, struct stat& st) {
  const std::lock_guard<std::mutex> lock(heldMutex);
  for (const THeldFolder* h : heldFolders)
    if (h->Id == held) return ::fstat(h->Folder->Get(), &st) == 0;
  return false;
}

// AT_FDCWD makes *at calls resolve Rest from the current folder.
int TReadPath::At() const { return Folder ? Folder->Get() : AT_FDCWD; }

TReadPath ReadPath(const std::string& native, TReadOf of) {
  TReadPath path;
  {
    // Mostly nothing is held: a read then costs no look at its path.
    const std::lock_guard<std::mutex> lock(heldMutex);
    if (heldFolders.empty()) {
      path.Rest = native;
      return path;
    }
  }
  const std::vector<std::string> raw = RawComponents(native);
  THeldFolder::TStart start =
      THeldFolder::Innermost(raw, !native.empty() && native[0] == '/',
                             of == TReadOf::Listing ? THeldFolder::TReach::ReadListing : THeldFolder::TReach::ReadEntry);
  path.Folder = std::move(start.Folder);
  const std::size_t rest = start.Rest;
  if (!path.Folder) {
    path.Rest = native;
    return path;
  }
  // Never from the root: the components where two slashes meet go.
  for (std::size_t i = rest; i < raw.size(); ++i)
    if (!raw[i].empty()) path.Rest += (path.Rest.empty() ? "" : "/") + raw[i];
  // Held {data, set}, raw {data, set, "", x, ""}: Rest is "x", then "x/", keeping the trailing
  // slash; nothing meaningful left gives ".".
  if (std::none_of(raw.begin() + static_cast<std::ptrdiff_t>(rest), raw.end(), Meaningful))
    path.Rest = ".";
  else if (raw.back().empty())
    path.Rest += "/";
  return path;
}

}  // namespace Plat
