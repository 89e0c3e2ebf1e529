/*
 * Keeps the list of looks in step with the shelf and hands a chosen look to the console. A change
 * goes to the shelf first; if that throws, looks_ stays as it was and no observer hears of it,
 * otherwise the list follows and the observers are told last. Record, Update and the console's
 * SaveLook all end in Save.
 */
#include "console/look_book.h"

#include <algorithm>
#include <cstdint>

#include "console/channel_console.h"
#include "console/channel_layout.h"
#include "settings/look_names.h"
#include "settings/look_texts.h"
#include "settings/looks_file.h"

// The copies below size their loop by one array and index or fill the other, so the channel counts
// must agree.
static_assert(kLookChannels == static_cast<std::size_t>(channel_layout::kChannels));

LookPositions StoredLookOf(const ChannelPositions& positions) {
  LookPositions look{};
  for (std::size_t i = 0; i < look.size(); ++i) {
    look[i] = static_cast<std::uint8_t>(PositionInTravel(positions[i]));
  }
  return look;
}

ChannelPositions ChannelPositionsOf(const LookPositions& look) {
  ChannelPositions positions{};
  std::copy(look.begin(), look.end(), positions.begin());
  return positions;
}

LookBook::LookBook(ChannelConsole& console, LookShelf& shelf, std::vector<Look> looks)
    : console_(console), shelf_(shelf), looks_(std::move(looks)) {
  console_.SetLookStore(this);
}

// This calls into the console, which therefore has to outlive the book.
LookBook::~LookBook() { console_.SetLookStore(nullptr); }

void LookBook::AddObserver(LookBookObserver* observer) {
  // An observer added twice is still told once, and one removal is enough.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void LookBook::RemoveObserver(LookBookObserver* observer) { std::erase(observers_, observer); }

std::optional<int> LookBook::NumberOf(std::string_view name) const {
  for (std::size_t i = 0; i < looks_.size(); ++i) {
    if (SameLookName(looks_[i].name, name)) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool LookBook::RecallLook(int number, std::optional<std::chrono::milliseconds> fade,
                          const void* origin) {
  if (number < 1 || number > static_cast<int>(looks_.size())) return false;
  // A fade of two hours is cut to one, and a negative one becomes zero.
  const std::chrono::milliseconds fade_time =
      std::clamp(fade.value_or(fade_time_), std::chrono::milliseconds(0), kLongestFade);
  // A copy: a store failing in the recall may be shown while the list changes.
  const ChannelPositions look =
      ChannelPositionsOf(looks_[static_cast<std::size_t>(number - 1)].positions);
  console_.Recall(look, fade_time, origin);
  return true;
}

void LookBook::SetFadeTime(std::chrono::milliseconds fade_time, const void* origin) {
  fade_time = std::clamp(fade_time, std::chrono::milliseconds(0), kLongestFade);
  // Compared after the clamp: asking for two hours when one is already set tells nobody.
  if (fade_time == fade_time_) return;
  fade_time_ = fade_time;
  // Goes over a copy, so that an observer may add or remove observers while it is told; one
  // removed during the round is still called in it.
  for (LookBookObserver* observer : std::vector(observers_)) {
    observer->FadeTimeChanged(fade_time_, origin);
  }
}

std::string LookBook::Record(const void* origin) {
  std::vector<std::string> taken;
  taken.reserve(looks_.size());
  for (const Look& look : looks_) taken.push_back(look.name);
  std::string name = NextDefaultLookName(taken);
  Save(name, console_.LivePositions(), origin);
  return name;
}

void LookBook::Update(std::string_view name, const void* origin) {
  // Without this check Save would add a new look under the name.
  if (!NumberOf(name)) throw LookRefused(kLookRefusedMissing);
  Save(name, console_.LivePositions(), origin);
}

void LookBook::Rename(std::string_view from, std::string_view to, const void* origin) {
  shelf_.Rename(from, to);
  for (Look& look : looks_) {
    if (SameLookName(look.name, from)) {
      look.name = std::string(to);
      break;
    }
  }
  TellLooksChanged(origin);
}

void LookBook::Remove(std::string_view name, const void* origin) {
  // The count shows whether a look went; if none did, nobody is told. Looks after a removed one
  // move down a number.
  const std::size_t before = looks_.size();
  shelf_.Remove(name);
  std::erase_if(looks_, [&](const Look& look) { return SameLookName(look.name, name); });
  if (looks_.size() != before) TellLooksChanged(origin);
}

void LookBook::SaveLook(std::string_view name, const ChannelPositions& positions) {
  Save(name, positions, nullptr);
}

void LookBook::Save(std::string_view name, const ChannelPositions& positions, const void* origin) {
  const LookPositions look = StoredLookOf(positions);
  shelf_.Save(name, look);
  Keep(name, look);
  TellLooksChanged(origin);
}

void LookBook::Keep(std::string_view name, const LookPositions& positions) {
  // A look that is found keeps its place and stored spelling, and so its number; a new one goes
  // last, as on the shelf.
  for (Look& look : looks_) {
    if (SameLookName(look.name, name)) {
      look.positions = positions;
      return;
    }
  }
  looks_.push_back({std::string(name), positions});
}

void LookBook::TellLooksChanged(const void* origin) {
  for (LookBookObserver* observer : std::vector(observers_)) observer->LooksChanged(origin);
}
