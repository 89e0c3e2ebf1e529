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

// One message and the action it should give. An empty expected means the message must do nothing,
// so the table pins down refusals as well as matches.
struct ActionCase {
  std::string what;
  // Kind, channel, number, value. The channel counts from 0, so channel 1 of the table's comment
  // is 0 here and the case named "other channel" uses 1.
  MidiMessage message;
  // For a fader move the third member is the position, already converted and reversed: value 127
  // gives 0, value 0 gives 255 and value 64 gives 126.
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

// Comparing whole optionals makes an unexpected action fail just as a missing or wrong one does.
TEST_P(DefaultMappingTest, Action) {
  EXPECT_EQ(MidiMapping::Default().ActionOf(GetParam().message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, DefaultMappingTest, ::testing::ValuesIn(kDefaultCases),
                         NameFromWhat());

// The 128 controller values are spread over the 256 positions in reverse, so about every second
// position is hit. The way back must still return the value that was sent, or a device would be
// told a different value from its own.
TEST(FaderScale, BothEndsReachedAndFeedbackReadsBackAsTheSameValue) {
  EXPECT_EQ(PositionOfMidiValue(127), 0);
  EXPECT_EQ(PositionOfMidiValue(0), 255);
  EXPECT_EQ(MidiValueOfPosition(0), 127);
  EXPECT_EQ(MidiValueOfPosition(255), 0);
  // One above the highest position, so that the first pass, where value 0 gives 255, meets the
  // same strict comparison as the rest.
  int previous = 256;
  for (int v = 0; v <= 127; ++v) {
    const int position = PositionOfMidiValue(v);
    EXPECT_LT(position, previous) << v;  // every value a position of its own, in order
    previous = position;
    EXPECT_EQ(MidiValueOfPosition(position), v);
  }
}

// Channel index 20 is brought down to 15. Sixteen consecutive controllers from 120 would end at
// 135, past the limit of 127; the highest start that fits is 112, which puts the last fader, index
// 15, on 127.
TEST(DefaultMapping, ChannelAndFirstControllerAreKeptInRange) {
  const MidiMapping mapping = MidiMapping::Default(20, 120);
  EXPECT_EQ(mapping.ControlOf({MappingTarget::Kind::kFader, 15}),
            (ControlId{ControlId::Kind::kControlChange, 15, 127}));
}

// A target waiting to be learnt, the message that arrives meanwhile, and the control it should
// yield, or nothing if that message does not suit the target.
struct LearnCase {
  std::string what;
  // The index counts from 0: fader 3 is the fourth, page 31 the last of 32, and fader 16 or look
  // 16 is already out of range.
  MappingTarget target;
  MidiMessage gesture;
  // A control has no value of its own. The gesture's value just decides whether a button accepts
  // it: 127 on controller 58 is learnt, 0 is not, while the master accepts 0.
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
    {"master from a controller at any value",
     {MappingTarget::Kind::kMaster, 0},
     {Kind::kControlChange, 2, 7, 0},
     ControlId{ControlId::Kind::kControlChange, 2, 7}},
    {"master ignores a note",
     {MappingTarget::Kind::kMaster, 0},
     {Kind::kNoteOn, 0, 7, 100},
     std::nullopt},
    {"blackout from a note",
     {MappingTarget::Kind::kBlackout, 0},
     {Kind::kNoteOn, 0, 52, 100},
     ControlId{ControlId::Kind::kNote, 0, 52}},
    {"blackout from a switch turned on",
     {MappingTarget::Kind::kBlackout, 0},
     {Kind::kControlChange, 0, 20, 127},
     ControlId{ControlId::Kind::kControlChange, 0, 20}},
    {"look 16 from a note",
     {MappingTarget::Kind::kLook, 15},
     {Kind::kNoteOn, 3, 51, 1},
     ControlId{ControlId::Kind::kNote, 3, 51}},
    {"no look 17", {MappingTarget::Kind::kLook, 16}, {Kind::kNoteOn, 0, 1, 100}, std::nullopt},
};

class LearnTest : public ::testing::TestWithParam<LearnCase> {};

// LearntControl judges a gesture without needing a mapping; storing the result is a separate step,
// done with Bind.
TEST_P(LearnTest, Control) {
  EXPECT_EQ(LearntControl(GetParam().target, GetParam().gesture), GetParam().learnt);
}

INSTANTIATE_TEST_SUITE_P(Gestures, LearnTest, ::testing::ValuesIn(kLearnCases), NameFromWhat());

TEST(MidiMapping, ALearntControlLeavesItsFormerTarget) {
  MidiMapping mapping = MidiMapping::Default();
  // Fader 1's controller moved to fader 9: fader 9's old one drives nothing now, fader 1 nothing.
  ASSERT_TRUE(
      mapping.Bind({MappingTarget::Kind::kFader, 8}, {ControlId::Kind::kControlChange, 0, 0}));
  // ControlOf looks from target to control and ActionOf from control to target. Both are checked,
  // since a rebinding has to change the two views together.
  EXPECT_EQ(mapping.ControlOf({MappingTarget::Kind::kFader, 0}), std::nullopt);
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 0, 127}),
            (MidiAction{Act::kMoveFader, 8, 0}));
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 8, 127}), std::nullopt);
  // A page bound to a controller acts on presses only.
  ASSERT_TRUE(
      mapping.Bind({MappingTarget::Kind::kPage, 4}, {ControlId::Kind::kControlChange, 0, 8}));
  // The value 100 counts as a press and is not passed on: the action holds page index 4 and 0.
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 8, 100}),
            (MidiAction{Act::kShowPage, 4, 0}));
  EXPECT_EQ(mapping.ActionOf({Kind::kControlChange, 0, 8, 0}), std::nullopt);
  // A note cannot drive a fader.
  EXPECT_FALSE(mapping.Bind({MappingTarget::Kind::kFader, 1}, {ControlId::Kind::kNote, 0, 5}));
}

// Blackout on note 52, the master on controller 16, look 1 on note 36 and look 16 on a
// controller 40 pressed, all on channel 1.
MidiMapping WithOutputRows(std::optional<ControlId> blackout = ControlId{ControlId::Kind::kNote, 0,
                                                                         52}) {
  // The rows are added to the default mapping, so they use numbers it leaves free: controllers 16
  // and 40 lie after the faders' 0 to 15, and notes 36 and 52 avoid the page notes 46 and 47. A
  // clash would take a control from its former target.
  MidiMapping mapping = MidiMapping::Default();
  // An empty optional leaves blackout without a control.
  if (blackout) mapping.Bind({MappingTarget::Kind::kBlackout, 0}, *blackout);
  mapping.Bind({MappingTarget::Kind::kMaster, 0}, {ControlId::Kind::kControlChange, 0, 16});
  mapping.Bind({MappingTarget::Kind::kLook, 0}, {ControlId::Kind::kNote, 0, 36});
  mapping.Bind({MappingTarget::Kind::kLook, 15}, {ControlId::Kind::kControlChange, 0, 40});
  return mapping;
}

// A message against the mapping of WithOutputRows, with blackout on either kind of control.
struct OutputActionCase {
  std::string what;
  // True puts blackout on controller 20 in place of note 52, because the two behave differently: a
  // note toggles, a controller sets the state.
  bool blackout_on_control = false;
  MidiMessage message;
  // The fourth member carries the value: 1 or 0 for setting blackout, and for the master the
  // controller's value as it came, 90 staying 90 with no fader scale applied. Rows with three
  // members leave it at its default.
  std::optional<MidiAction> expected;
};

const std::vector<OutputActionCase> kOutputActionCases = {
    {"blackout note toggles",
     false,
     {Kind::kNoteOn, 0, 52, 1},
     MidiAction{Act::kToggleBlackout, 0, 0, 0}},
    {"blackout note off asks nothing", false, {Kind::kNoteOff, 0, 52, 0}, std::nullopt},
    {"blackout switch at 64 is on",
     true,
     {Kind::kControlChange, 0, 20, 64},
     MidiAction{Act::kSetBlackout, 0, 0, 1}},
    {"blackout switch at 63 is off",
     true,
     {Kind::kControlChange, 0, 20, 63},
     MidiAction{Act::kSetBlackout, 0, 0, 0}},
    {"master takes the value",
     false,
     {Kind::kControlChange, 0, 16, 90},
     MidiAction{Act::kSetMaster, 0, 0, 90}},
    {"master at 0", false, {Kind::kControlChange, 0, 16, 0}, MidiAction{Act::kSetMaster, 0, 0, 0}},
    {"look 1 note", false, {Kind::kNoteOn, 0, 36, 100}, MidiAction{Act::kRecallLook, 0, 0}},
    {"look 16 controller pressed",
     false,
     {Kind::kControlChange, 0, 40, 127},
     MidiAction{Act::kRecallLook, 15, 0}},
    {"look 16 controller released", false, {Kind::kControlChange, 0, 40, 0}, std::nullopt},
    {"look note on another channel", false, {Kind::kNoteOn, 1, 36, 100}, std::nullopt},
    {"note beside look 1", false, {Kind::kNoteOn, 0, 37, 100}, std::nullopt},
};

class OutputActionTest : public ::testing::TestWithParam<OutputActionCase> {};

TEST_P(OutputActionTest, Action) {
  // Built anew for each case; controller 20 is used by no other row of this mapping.
  const MidiMapping mapping = WithOutputRows(GetParam().blackout_on_control
                                                 ? ControlId{ControlId::Kind::kControlChange, 0, 20}
                                                 : ControlId{ControlId::Kind::kNote, 0, 52});
  EXPECT_EQ(mapping.ActionOf(GetParam().message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, OutputActionTest, ::testing::ValuesIn(kOutputActionCases),
                         NameFromWhat());

TEST(MidiMapping, TheMasterTakesAControllerOnly) {
  MidiMapping mapping;
  EXPECT_FALSE(mapping.Bind({MappingTarget::Kind::kMaster, 0}, {ControlId::Kind::kNote, 0, 5}));
  // A refused Bind must leave no trace, so the master still has no control.
  EXPECT_EQ(mapping.ControlOf({MappingTarget::Kind::kMaster, 0}), std::nullopt);
}

using StoredEntries = std::map<std::string, std::string, std::less<>>;

// Reads a mapping through a lookup function, as from a settings file. Returning nothing reports
// the key as absent, which the reader treats differently from an entry of "-".
MidiMapping ReadBack(const StoredEntries& stored) {
  return MappingFromEntries([&](std::string_view key) -> std::optional<std::string> {
    // The map's transparent comparison lets a string_view be looked up without building a string
    // first.
    const auto it = stored.find(key);
    if (it == stored.end()) return std::nullopt;
    return it->second;
  });
}

TEST(MappingText, OutputRowsAreStoredAndAFileWithoutThemLeavesThemUnassigned) {
  StoredEntries stored;
  // Unassigned targets get an entry too, written as "-", as look 2 shows below.
  for (const auto& [key, text] : MappingEntries(WithOutputRows())) stored[key] = text;
  // Channels are stored counting from 1 and numbers as they are, so note 52 on channel index 0
  // becomes "Note 1 52".
  EXPECT_EQ(stored["黑场"], "Note 1 52");
  EXPECT_EQ(stored["总控"], "CC 1 16");
  EXPECT_EQ(stored["场景1"], "Note 1 36");
  EXPECT_EQ(stored["场景2"], "-");
  EXPECT_EQ(stored["场景16"], "CC 1 40");
  EXPECT_EQ(ReadBack(stored), WithOutputRows());

  // What a build without these rows wrote: its own keys only.
  StoredEntries older;
  // Channel index 1 differs from the default 0, so the comparison below fails if the entries are
  // ignored and plain defaults come back.
  for (const auto& [key, text] : MappingEntries(MidiMapping::Default(1))) older[key] = text;
  for (const MappingTarget target : AllTargets()) {
    if (target.kind == MappingTarget::Kind::kBlackout ||
        target.kind == MappingTarget::Kind::kMaster || target.kind == MappingTarget::Kind::kLook) {
      older.erase(TargetKey(target));
    }
  }
  // Of 68 entries, blackout, the master and 16 looks are gone, which leaves 16 faders, 32 pages
  // and the two page steps. The count also proves that the erased keys really existed.
  ASSERT_EQ(older.size(), 50u);
  const MidiMapping read = ReadBack(older);
  EXPECT_EQ(read, MidiMapping::Default(1));
  // Checked by name as well, because the equality above would still hold if the default mapping
  // itself began to assign these rows.
  EXPECT_EQ(read.ControlOf({MappingTarget::Kind::kBlackout, 0}), std::nullopt);
  EXPECT_EQ(read.ControlOf({MappingTarget::Kind::kMaster, 0}), std::nullopt);
  EXPECT_EQ(read.ControlOf({MappingTarget::Kind::kLook, 0}), std::nullopt);
}

TEST(MappingText, StoredMappingReadsBackAsItself) {
  MidiMapping mapping = MidiMapping::Default(2, 20);
  mapping.Bind({MappingTarget::Kind::kPage, 0}, {ControlId::Kind::kNote, 0, 36});
  // The highest channel and number, to show that the limits survive the round trip as "CC 16 127".
  mapping.Bind({MappingTarget::Kind::kPage, 31}, {ControlId::Kind::kControlChange, 15, 127});
  // The default gives this target a note. It has to be stored as "-", since an absent entry would
  // bring that default back.
  mapping.Unbind({MappingTarget::Kind::kPreviousPage, 0});
  std::map<std::string, std::string, std::less<>> stored;
  for (const auto& [key, text] : MappingEntries(mapping)) stored[key] = text;
  // Counted before the lookups below, because operator[] adds any key it does not find.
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
  // Four entries are unreadable for their fader: channel 17 is past 16, a third number follows the
  // note, the prefix is in lower case, and 128 is past 127. Faders 5 and the next page have valid
  // ones, and the remaining targets have no entry.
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
  // Only the two valid entries change the default: fader 5 moves from controller 4 to 99, and the
  // next page from note 47 to note 0, the lowest number allowed.
  MidiMapping expected = MidiMapping::Default();
  expected.Bind({MappingTarget::Kind::kFader, 4}, {ControlId::Kind::kControlChange, 0, 99});
  expected.Bind({MappingTarget::Kind::kNextPage, 0}, {ControlId::Kind::kNote, 0, 0});
  EXPECT_EQ(mapping, expected);
  // Extra spaces are accepted, and channel 16 becomes index 15. The outer optional says whether
  // the text could be read, the inner one whether it names a control.
  EXPECT_EQ(ParseControlText("  Note  16  0 "),
            std::optional(std::optional(ControlId{ControlId::Kind::kNote, 15, 0})));
}

}  // namespace
