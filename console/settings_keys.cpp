/*
 * Builds each channel's key with an unpadded decimal number: 7 gives "通道7".
 */
#include "console/settings_keys.h"

std::string ChannelKey(int channel) { return "通道" + std::to_string(channel); }
