// The default mapping, learning, the stored form of a mapping and the fader's scale.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "midi/fader_scale.h"
#include "midi/mapping_text.h"
#include "midi/midi_mapping.h"
#include "tests/support/test_names.h"

namespace {

using Kind = MidiMessage::Kind;
using Act = MidiAction::Kind;

struct ActionCase {
  std::string what;
  MidiMessage message;
  std::optional<MidiAction> expected;
};

// MidiMapping::Default(): CC 0..15 on channel 1, notes 46/47 step the page.
const std::vector<ActionCase> kDefaultCases = {
    {"first fader at the top",
     {Kind::kControlChange, 0, 0, 127},
     MidiAction{Act::kMoveFader, 0, 0}},
    {"first fader at the bottom",
     {Kind::kControlChange, 0, 0, 0},
     MidiAction{Act::kMoveFader, 0, 255}},
    {"last fader in the middle",
     {Kind::kControlChange, 0, 15, 64},
     MidiAction{Act::kMoveFader, 15, 126}},
    {"controller after the sixteen", {Kind::kControlChange, 0, 16, 64}, std::nullopt},
    {"other channel", {Kind::kControlChange, 1, 0, 127}, std::nullopt},
    {"next page", {Kind::kNoteOn, 0, 47, 127}, MidiAction{Act::kNextPage, 0, 0}},
    {"previous page", {Kind::kNoteOn, 0, 46, 1}, MidiAction{Act::kPreviousPage, 0, 0}},
    {"release of next page", {Kind::kNoteOff, 0, 47, 0}, std::nullopt},
    {"page note on another channel", {Kind::kNoteOn, 2, 47, 127}, std::nullopt},
    {"note numbered like a fader controller", {Kind::kNoteOn, 0, 3, 127}, std::nullopt},
};

class DefaultMappingTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(DefaultMappingTest, Action) {
  EXPECT_EQ(MidiMapping::Default().ActionOf(GetParam().message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, DefaultMappingTest, ::testing::ValuesIn(kDefaultCases),
                         NameFromWhat());

TEST(FaderScale, BothEndsReachedAndFeedbackReadsBackAsTheSameValue) {
  EXPECT_EQ(PositionOfMidiValue(127), 0);
  EXPECT_EQ(PositionOfMidiValue(0), 255);
  EXPECT_EQ(MidiValueOfPosition(0), 127);
  EXPECT_EQ(MidiValueOfPosition(255), 0);
  int previous = 256;
  for (int v = 0; v <= 127; ++v) {
    const int position = PositionOfMidiValue(v);
    EXPECT_LT(position, previous) << v;  // every value a position of its own, in order
    previous = position;
    EXPECT_EQ(MidiValueOfPosition(position), v);
  }
}

TEST(DefaultMapping, ChannelAndFirstControllerAreKeptInRange) {
  const MidiMapping mapping = MidiMapping::Default(20, 120);
  EXPECT_EQ(mapping.ControlOf({MappingTarget::Kind::kFader, 15}),
            (ControlId{ControlId::Kind::kControlChange, 15, 127}));
}

struct LearnCase {
  std::string what;
  MappingTarget target;
  MidiMessage gesture;
  std::optional<ControlId> learnt;
};

const std::vector<LearnCase> kLearnCases = {
    {"fader from a controller",
     {MappingTarget::Kind::kFader, 3},
     {Kind::kControlChange, 4, 70, 12},
     ControlId{ControlId::Kind::kControlChange, 4, 70}},
    {"fader ignores a note",
     {MappingTarget::Kind::kFader, 3},
     {Kind::kNoteOn, 0, 70, 100},
     std::nullopt},
    {"page button from a note",
     {MappingTarget::Kind::kPage, 31},
     {Kind::kNoteOn, 9, 36, 100},
     ControlId{ControlId::Kind::kNote, 9, 36}},
    {"page button from a pressed controller",
     {MappingTarget::Kind::kNextPage, 0},
     {Kind::kControlChange, 0, 58, 127},
     ControlId{ControlId::Kind::kControlChange, 0, 58}},
    {"page button ignores a released controller",
     {MappingTarget::Kind::kNextPage, 0},
     {Kind::kControlChange, 0, 58, 0},
     std::nullopt},
    {"page button ignores a note off",
     {MappingTarget::Kind::kPreviousPage, 0},
     {Kind::kNoteOff, 0, 58, 0},
     std::nullopt},
    {"no such fader",
     {MappingTarget::Kind::kFader, 16},
     {Kind::kControlChange, 0, 1, 1},
     std::nullopt},
};

class LearnTest : public ::testing::TestWithParam<LearnCase> {};

TEST_P(LearnTest, Control) {
  EXPECT_EQ(LearntControl(GetParam().target, GetParam().gesture), GetParam().learnt);
}

INSTANTIATE_TEST_SUITE_P(Gestures, LearnTest, ::testing::ValuesIn(kLearnCases), NameFromWhat());

TEST(MidiMapping, ALearntControlLeavesItsFormerTarget) {
  MidiMapping mapping = MidiMapping::Default();
  // Fader 1's controller moved to fader 9: fader 9's old one drives nothing now, fader 1 nothing.
  ASSERT_TRUE(
      mapping.Bind({MappingTarget::Kind::kFader, 8}, {ControlId::Kind::kControlChange, 0, 0}));
  EXPECT_EQ(mapping.ControlOf({MappingTarget::Kind::kFader, 0}), std::nullopt);
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 0, 127}),
            (MidiAction{Act::kMoveFader, 8, 0}));
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 8, 127}), std::nullopt);
  // A page bound to a controller acts on presses only.
  ASSERT_TRUE(
      mapping.Bind({MappingTarget::Kind::kPage, 4}, {ControlId::Kind::kControlChange, 0, 8}));
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 8, 100}),
            (MidiAction{Act::kShowPage, 4, 0}));
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 8, 0}), std::nullopt);
  // A note cannot drive a fader.
  EXPECT_FALSE(mapping.Bind({MappingTarget::Kind::kFader, 1}, {ControlId::Kind::kNote, 0, 5}));
}

TEST(MappingText, StoredMappingReadsBackAsItself) {
  MidiMapping mapping = MidiMapping::Default(2, 20);
  mapping.Bind({MappingTarget::Kind::kPage, 0}, {ControlId::Kind::kNote, 0, 36});
  mapping.Bind({MappingTarget::Kind::kPage, 31}, {ControlId::Kind::kControlChange, 15, 127});
  mapping.Unbind({MappingTarget::Kind::kPreviousPage, 0});
  std::map<std::string, std::string, std::less<>> stored;
  for (const auto& [key, text] : MappingEntries(mapping)) stored[key] = text;
  EXPECT_EQ(stored.size(), 68u);
  EXPECT_EQ(stored["推子1"], "CC 3 20");
  EXPECT_EQ(stored["上一页"], "-");
  EXPECT_EQ(stored["页面1"], "Note 1 36");
  EXPECT_EQ(stored["页面32"], "CC 16 127");
  const MidiMapping back =
      MappingFromEntries([&](std::string_view key) -> std::optional<std::string> {
        const auto it = stored.find(key);
        if (it == stored.end()) return std::nullopt;
        return it->second;
      });
  EXPECT_EQ(back, mapping);
}

TEST(MappingText, MissingOrUnreadableEntriesKeepTheDefault) {
  const std::map<std::string, std::string, std::less<>> stored = {
      {"推子1", "CC 17 3"},  {"推子2", "Note 1 5 6"}, {"推子3", "cc 1 3"},
      {"推子4", "CC 1 128"}, {"推子5", "CC 1 99"},    {"下一页", "Note 1 0"},
  };
  const MidiMapping mapping =
      MappingFromEntries([&](std::string_view key) -> std::optional<std::string> {
        const auto it = stored.find(key);
        if (it == stored.end()) return std::nullopt;
        return it->second;
      });
  MidiMapping expected = MidiMapping::Default();
  expected.Bind({MappingTarget::Kind::kFader, 4}, {ControlId::Kind::kControlChange, 0, 99});
  expected.Bind({MappingTarget::Kind::kNextPage, 0}, {ControlId::Kind::kNote, 0, 0});
  EXPECT_EQ(mapping, expected);
  EXPECT_EQ(ParseControlText("  Note  16  0 "),
            std::optional(std::optional(ControlId{ControlId::Kind::kNote, 15, 0})));
}

}  // namespace
