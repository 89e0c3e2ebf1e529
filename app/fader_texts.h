#pragma once
// The fader's tip while it is hovered or dragged: its channel and the level it sends. UTF-8.

// Followed by the channel number.
inline constexpr char kFaderTipChannel[] = "通道";
// Followed by the level in decimal, then the byte the log shows for it in brackets.
inline constexpr char kFaderTipLevel[] = "  电平";
