#pragma once
// How 512 channels map onto 32 pages of 16 faders, and what a fader position means: the one
// definition every surface (the window, the phones, a MIDI device) and the wire formats use.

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

// The fader of page that shows channel; -1 when the page does not hold it.
constexpr int FaderShowing(int page, int channel) {
  const int fader_index = channel - ChannelOf(page, 0);
  return fader_index >= 0 && fader_index < channel_layout::kFadersPerPage ? fader_index : -1;
}

// A position brought into the fader's travel.
constexpr int PositionInTravel(int position) {
  return position < channel_layout::kTopPosition    ? channel_layout::kTopPosition
         : position > channel_layout::kRestPosition ? channel_layout::kRestPosition
                                                    : position;
}

// The level sent is the position's mirror: full at the top, 0 at rest.
constexpr int LevelOfPosition(int position) {
  return channel_layout::kRestPosition - position + channel_layout::kTopPosition;
}

// A stored page that is no page of the strip falls back to the first one.
constexpr int ValidPageOr0(int page) {
  return page >= 0 && page < channel_layout::kPages ? page : 0;
}
