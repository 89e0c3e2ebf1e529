/*
 * Maps the OSC choices to and from their section of the ini file. Reading and writing share the
 * same keys, and a port out of range becomes its default, so callers get ports they can bind or
 * send to whatever number the file holds. The sender list and the feedback host pass through as
 * text, unparsed.
 */
#include "osc/window/osc_settings.h"

#include <vector>

#include "settings/ini_file.h"

namespace keys = osc_keys;

namespace {

int ReadPort(const IniFile& file, std::string_view key, int default_port) {
  // The default also replaces a number no port can have: 70000 for the listening port reads as
  // 8000.
  const int port = file.ReadInteger(keys::kSection, key, default_port);
  return IsOscPort(port) ? port : default_port;
}

}  // namespace

OscSettings ReadOscSettings(const IniFile& file) {
  OscSettings settings;
  // Only an exact 1 turns a flag on. A 2 or -1 reads as off, and for listed that means this PC
  // only.
  settings.enabled = file.ReadInteger(keys::kSection, keys::kEnabled, 0) == 1;
  settings.listed = file.ReadInteger(keys::kSection, keys::kListed, 0) == 1;
  settings.senders = file.ReadString(keys::kSection, keys::kSenders).value_or("");
  settings.port = ReadPort(file, keys::kPort, OscSettings::kDefaultPort);
  settings.fixed_feedback = file.ReadInteger(keys::kSection, keys::kFixedFeedback, 0) == 1;
  settings.reply_port = ReadPort(file, keys::kReplyPort, OscSettings::kDefaultReplyPort);
  settings.feedback_host = file.ReadString(keys::kSection, keys::kFeedbackHost).value_or("");
  settings.feedback_port = ReadPort(file, keys::kFeedbackPort, OscSettings::kDefaultReplyPort);
  return settings;
}

void WriteOscSettings(IniFile& file, const OscSettings& settings) {
  // All eight values go in one call, so the file is replaced once. A field added to OscSettings
  // needs a line here and in ReadOscSettings.
  file.WriteSettings({
      {keys::kSection, keys::kEnabled, settings.enabled ? 1 : 0},
      {keys::kSection, keys::kListed, settings.listed ? 1 : 0},
      {keys::kSection, keys::kSenders, settings.senders},
      {keys::kSection, keys::kPort, settings.port},
      {keys::kSection, keys::kFixedFeedback, settings.fixed_feedback ? 1 : 0},
      {keys::kSection, keys::kReplyPort, settings.reply_port},
      {keys::kSection, keys::kFeedbackHost, settings.feedback_host},
      {keys::kSection, keys::kFeedbackPort, settings.feedback_port},
  });
}
