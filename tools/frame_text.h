#pragma once
// A decoded frame in words, for the emulator's log.

#include <string>

#include "protocol/frame_decoder.h"

// "set channel 19 to 155", "channel count 256", "clear all", "break 130 us",
// "mark after break 30 us"; values the box does not know are shown as sent, in hex.
std::string DescribeFrame(const DecodedFrame& frame);
