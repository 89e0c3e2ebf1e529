#pragma once
// The console's looks: one list, in the looks file's order, that every surface (the looks'
// window, a phone, a fader box, an OSC app) recalls by number and sees change. Look N is
// Looks()[N - 1]. The book is the console's look store too: the picture a clear-all keeps lands
// here. The fade time a recall takes when its surface names none is kept here, the same for all.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/look_store.h"
#include "settings/looks_format.h"

class ChannelConsole;

// Where the looks are kept (the looks file); each call changes it whole or throws, unchanged.
class LookShelf {
 public:
  virtual ~LookShelf() = default;
  // Over the look of that name (keeping its stored name), else as a new look after the last.
  virtual void Save(std::string_view name, const LookPositions& positions) = 0;
  // Every look of that name.
  virtual void Remove(std::string_view name) = 0;
  virtual void Rename(std::string_view from, std::string_view to) = 0;
};

class LookBookObserver {
 public:
  virtual ~LookBookObserver() = default;
  // A look was added, changed, renamed or removed (origin: who asked; null for the console).
  virtual void LooksChanged(const void* /*origin*/) {}
  virtual void FadeTimeChanged(std::chrono::milliseconds /*fade_time*/, const void* /*origin*/) {}
};

class LookBook final : public LookStore {
 public:
  // Far beyond a show's longest fade.
  static constexpr std::chrono::milliseconds kLongestFade = std::chrono::hours(1);

  // looks as read from the shelf. The book is console's look store until it goes.
  LookBook(ChannelConsole& console, LookShelf& shelf, std::vector<Look> looks);
  ~LookBook() override;
  LookBook(const LookBook&) = delete;
  LookBook& operator=(const LookBook&) = delete;

  void AddObserver(LookBookObserver* observer);
  void RemoveObserver(LookBookObserver* observer);

  const std::vector<Look>& Looks() const { return looks_; }
  // The number (from 1) of the look of that name.
  std::optional<int> NumberOf(std::string_view name) const;

  // Look number over fade (without one, FadeTime()); false, and nothing done, when there is no
  // such look.
  bool RecallLook(int number, std::optional<std::chrono::milliseconds> fade = std::nullopt,
                  const void* origin = nullptr);

  std::chrono::milliseconds FadeTime() const { return fade_time_; }
  // Held to 0..kLongestFade.
  void SetFadeTime(std::chrono::milliseconds fade_time, const void* origin = nullptr);

  // The live positions as a new look, named by the first free default name; that name.
  // These throw the shelf's failure (settings/looks_file.h), the book unchanged.
  std::string Record(const void* origin = nullptr);
  // The live positions over the look of that name; LookRefused when there is none.
  void Update(std::string_view name, const void* origin = nullptr);
  void Rename(std::string_view from, std::string_view to, const void* origin = nullptr);
  void Remove(std::string_view name, const void* origin = nullptr);

  void SaveLook(std::string_view name, const ChannelPositions& positions) override;

 private:
  // The shelf has taken positions under name: the book follows.
  void Keep(std::string_view name, const LookPositions& positions);
  void Save(std::string_view name, const ChannelPositions& positions, const void* origin);
  void TellLooksChanged(const void* origin);

  ChannelConsole& console_;
  LookShelf& shelf_;
  std::vector<Look> looks_;
  std::chrono::milliseconds fade_time_{0};
  std::vector<LookBookObserver*> observers_;
};

// A look's stored positions and the console's, which are the same 0..255 per channel.
LookPositions StoredLookOf(const ChannelPositions& positions);
ChannelPositions ChannelPositionsOf(const LookPositions& look);
