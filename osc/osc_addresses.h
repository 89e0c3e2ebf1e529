#pragma once
// The console's OSC addresses: what tablets and show controllers send, and what the console
// sends back. Everything lives under one prefix so that an app can share a port with others.
// osc/ADDRESSES.md is the same table for operators.
//
// | address                     | arguments                       | what it does               |
// |-----------------------------|---------------------------------|----------------------------|
// | /lumoset/fader/N (1..16)    | f 0..1, or i 0..255             | level of fader N shown     |
// | /lumoset/channel/N (1..512) | f 0..1, or i 0..255             | level of channel N         |
// | /lumoset/page               | i 1..32, or f 0..1 (0 p1, 1 p32)| show that page             |
// | /lumoset/page/N (1..32)     | press                           | show page N                |
// | /lumoset/page/next          | press                           | next page (none after 32)  |
// | /lumoset/page/previous      | press                           | previous (none before 1)   |
// | /lumoset/clear              | press                           | clear all channels         |
// | /lumoset/blackout           | i 0/1, f (>= 0.5 on), T/F       | blackout on or off         |
// | /lumoset/master             | f 0..1, or i 0..100             | the master                 |
// | /lumoset/look               | i look [, f/i seconds 0..3600]  | recall a look, with a fade |
// | /lumoset/look/N (1..999)    | press                           | recall look N              |
// | /lumoset/state              | press                           | send the whole state back  |
//
// Levels: a float is the level as a fraction (0 dark, 1 full; 0.5 is level 128), an integer the
// DMX level itself. d (double) reads as f, h (64-bit) as i. A "press" is no argument, T, or a
// number other than 0; 0 or F is the button's release and does nothing (apps send both). A
// value out of its range, NaN or an infinity is refused, never clamped: a mistyped 1000 must not
// be full. Numbers in addresses are plain decimals (no sign, no leading zero). OSC wildcards are
// not matched; a bundle's time tag is not waited for (its messages act on arrival, in order).
//
// Sent back (floats by default; in integer style levels 0..255, the page 1..32, the master
// 0..100, blackout and lights 0/1):
// | /lumoset/fader/N          | level of fader N (after a move from anywhere, or a page switch) |
// | /lumoset/fader/N/channel  | i: the channel fader N shows (labels)                           |
// | /lumoset/channel/N        | level of channel N                                              |
// | /lumoset/page             | the page shown                                                  |
// | /lumoset/page/N           | 1 for the page shown, 0 for the one it replaced (button lights) |
// | /lumoset/blackout         | 0 or 1                                                          |
// | /lumoset/master           | the master                                                      |
// | /lumoset/line             | s: the line's state (closed, open, lost, stalled, failed,       |
// |                           |    reopening, reopened)                                         |
// | /lumoset/line/carrying    | 1 while frames reach the box, else 0                            |

#include <string_view>

namespace osc_addresses {
inline constexpr std::string_view kPrefix = "/lumoset";
inline constexpr std::string_view kFader = "/lumoset/fader/";
inline constexpr std::string_view kChannel = "/lumoset/channel/";
inline constexpr std::string_view kPage = "/lumoset/page";
inline constexpr std::string_view kPageButton = "/lumoset/page/";
inline constexpr std::string_view kPageNext = "/lumoset/page/next";
inline constexpr std::string_view kPagePrevious = "/lumoset/page/previous";
inline constexpr std::string_view kClear = "/lumoset/clear";
inline constexpr std::string_view kBlackout = "/lumoset/blackout";
inline constexpr std::string_view kMaster = "/lumoset/master";
inline constexpr std::string_view kLook = "/lumoset/look";
inline constexpr std::string_view kLookButton = "/lumoset/look/";
inline constexpr std::string_view kState = "/lumoset/state";
inline constexpr std::string_view kLine = "/lumoset/line";
inline constexpr std::string_view kLineCarrying = "/lumoset/line/carrying";
inline constexpr std::string_view kFaderChannelSuffix = "/channel";

inline constexpr int kLooks = 999;
inline constexpr int kMaxFadeSeconds = 3600;
inline constexpr int kMasterPercent = 100;
}  // namespace osc_addresses
