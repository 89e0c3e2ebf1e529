#pragma once
// How 512 channels map onto 32 pages of 16 faders, and what a fader position means.

namespace channel_layout {
inline constexpr int kChannels = 512;
inline constexpr int kPages = 32;
inline constexpr int kFadersPerPage = 16;
// Fader positions run from the top (full level) to the bottom; a channel nobody has touched
// rests at the bottom, level 0.
inline constexpr int kTopPosition = 0;
inline constexpr int kRestPosition = 255;
}  // namespace channel_layout

// Channel shown by fader fader_index (0..15) on page (0..31).
constexpr int ChannelOf(int page, int fader_index) {
  return page * channel_layout::kFadersPerPage + fader_index + 1;
}

// The fader's position runs 0 at the top to 255 at the bottom; the level sent is its mirror.
constexpr int LevelOfPosition(int position) { return 255 - position; }

// A stored page that is no page of the strip falls back to the first one.
constexpr int ValidPageOr0(int page) {
  return page >= 0 && page < channel_layout::kPages ? page : 0;
}
