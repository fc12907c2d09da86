// Model animation: the "TVAN" chunk written and read (versions, refusals, every truncation),
// sampling of key tracks, applying and blending onto bones, and the "tanm" file with sections.
#include "render/anim/model_anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/model_fixture.h"

namespace {

// Serialises the animation through WriteBinaryData into a memory stream and returns exactly the
// Used bytes, so tests can compare, cut and patch the chunk as a string.
std::string Bytes(JModelAnim& anim) {
  MemOutStream out;
  anim.WriteBinaryData(out);
  out.Flush();
  return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
}

// Reads the chunk from the string through ReadBinaryData; the result is whether the read
// succeeded.
bool Read(JModelAnim& anim, const std::string& bytes) {
  MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  return anim.ReadBinaryData(in);
}

// A rotation of the given degrees about the axis, converted to radians for FromAxisAngle.
Quat Turn(const Vec3& axis, float degrees) { return Quat::FromAxisAngle(axis, DegToRad(degrees)); }

// An animation of two tracks: "mast" with every kind of key, "keel" with none.
void Fill(JModelAnim& anim) {
  anim.SetDuration(2.5f);
  AnimTrack mast;
  mast.bone_name = "mast";
  // A KeyTrack is built as {times, values}: here keys at times 0 and 1 holding (0,0,0) and
  // (2,4,6), which the section test samples halfway as (1,2,3).
  mast.position = {{0.0f, 1.0f}, {{0, 0, 0}, {2, 4, 6}}};
  mast.rotation = {{0.0f, 2.0f}, {Quat{}, Turn({0, 0, 1}, 90)}};
  mast.scale = {{0.5f}, {{2, 2, 2}}};
  mast.visibility = {{0.0f, 1.0f}, {0, 1}};
  // Both reserved fields get values other than their defaults, so a round trip shows they are
  // written and read rather than left at defaults.
  mast.reserved_value = -7;
  mast.reserved_matrix.m[2][1] = 9.0f;
  AnimTrack keel;
  keel.bone_name = "keel";
  // Track order matters to the tests: "mast" is index 0 and "keel" index 1.
  anim.Tracks() = {mast, keel};
}

// A chunk's head as a file of that version would have it.
std::string Head(const char* magic, uint32_t version, const std::string& model_name) {
  std::string out(magic, 4);
  PutU32(out, version);
  // Only versions other than 0 carry a name length and the name. For example, Head("TVAN", 1, "")
  // is 4 + 4 + 4 = 12 bytes, which is why the chunk's first 12 bytes are compared with it.
  if (version != 0) {
    PutU32(out, static_cast<uint32_t>(model_name.size()));
    out += model_name;
  }
  return out;
}

// The float's raw four bytes in memory order, so NaN and the infinities can be put where the
// duration sits.
std::string FloatBytes(float value) {
  std::string out(4, '\0');
  std::memcpy(out.data(), &value, 4);
  return out;
}

class ModelAnimTest : public ModelTest {
 protected:
  // Each animation gets a name because the logged errors cite it, as in "Animation file walk ...".
  JModelAnim* NewAnim(const char* name) {
    auto* anim = Keep(new JModelAnim);
    anim->SetName(name);
    return anim;
  }
  // A model with the bones "Root" > "Mast", the mast scaled by 3.
  JModel* TwoBoneModel() {
    // Root is bone 0 and Mast bone 1, the index BindTracks is expected to bind "MAST" to; Mast's
    // own pose is scale 3 and position (0,0,1), the pose that weights below 1 blend from.
    JModel* model = LoadModel(R"(JModel "ship" { JBone "Root" { JBone "Mast" { Scale = {3, 3, 3}; Pos = {0, 0, 1}; } } })");
    // A failed load yields null, which the tests stop on with ASSERT_NE.
    if (model) model->Init();
    return model;
  }
};

TEST_F(ModelAnimTest, TheChunkReadsBackWhatWasWritten) {
  JModelAnim* anim = NewAnim("walk");
  Fill(*anim);
  const std::string bytes = Bytes(*anim);
  // The source has no model name, so the version 1 head holds a zero length and nothing after it.
  EXPECT_EQ(bytes.substr(0, 12), Head("TVAN", 1, ""));  // version 1, the model name empty
  JModelAnim* back = NewAnim("back");
  ASSERT_TRUE(Read(*back, bytes));
  EXPECT_EQ(back->GetDuration(), 2.5f);
  ASSERT_EQ(back->GetNumTracks(), 2);
  const AnimTrack& mast = back->Tracks()[0];
  EXPECT_EQ(mast.bone_name, "mast");
  EXPECT_EQ(mast.position.values, anim->Tracks()[0].position.values);
  EXPECT_EQ(mast.rotation.times, (std::vector<float>{0.0f, 2.0f}));
  EXPECT_EQ(mast.rotation.values[1], anim->Tracks()[0].rotation.values[1]);
  EXPECT_EQ(mast.scale.values, (std::vector<Vec3>{{2, 2, 2}}));
  EXPECT_EQ(mast.visibility.values, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(mast.reserved_value, -7);
  EXPECT_EQ(mast.reserved_matrix.m[2][1], 9.0f);
  EXPECT_EQ(back->Tracks()[1].position.NumKeys(), 0);
  // A read leaves every track unbound; only BindTracks sets bound_bone.
  EXPECT_EQ(mast.bound_bone, -1);
  // Writing the read animation gives back the identical bytes, reserved fields and empty tracks
  // included.
  EXPECT_EQ(Bytes(*back), bytes);
}

TEST_F(ModelAnimTest, VersionsAndMagic) {
  // The chunk body after the head: a duration of 1.5 and a track count of zero.
  const std::string body = FloatBytes(1.5f) + std::string(4, '\0');  // duration, no tracks
  struct Case {
    std::string bytes;
    bool read;
    // The model name expected after the read; "before" means the read left it alone.
    const char* model_name;
    const char* error;
  };
  // Version 0 has no name field; version 2 is refused; a wrong fourth magic byte and a 3-byte
  // input are both refused as not animation files; NaN and both infinities are refused as
  // durations, at version 0 as well as 1.
  const Case cases[] = {
      {Head("TVAN", 0, "") + body, true, "before", nullptr},      // no model-name field
      {Head("TVAN", 1, "ship") + body, true, "ship", nullptr},    // stored
      {Head("TVAN", 1, "") + body, true, "before", nullptr},      // an empty name keeps the old one
      {Head("TVAN", 2, "ship") + body, false, "before", "Animation file walk has incompatible version (2)."},
      {Head("TVAX", 1, "ship") + body, false, "before", "File walk is not model animation file."},
      {"TVA", false, "before", "File walk is not model animation file."},
      {Head("TVAN", 1, "ship") + FloatBytes(std::nanf("")) + std::string(4, '\0'), false, "before",
       "Animation file walk lasts nan seconds, no real duration."},
      {Head("TVAN", 1, "ship") + FloatBytes(INFINITY) + std::string(4, '\0'), false, "before",
       "Animation file walk lasts inf seconds, no real duration."},
      {Head("TVAN", 0, "") + FloatBytes(-INFINITY) + std::string(4, '\0'), false, "before",
       "Animation file walk lasts -inf seconds, no real duration."},
  };
  for (const Case& c : cases) {
    JModelAnim* anim = NewAnim("walk");
    Fill(*anim);
    // Set directly so the cases can tell whether a read overwrote the name.
    anim->model_name = "before";
    LogCapture log;
    EXPECT_EQ(Read(*anim, c.bytes), c.read) << c.model_name;
    EXPECT_EQ(anim->GetModelName(), c.model_name);
    if (c.read) {
      EXPECT_TRUE(log.Messages().empty());
      EXPECT_EQ(anim->GetDuration(), 1.5f);
      EXPECT_EQ(anim->GetNumTracks(), 0);
    } else {
      // A refused read logs exactly one message and keeps the tracks and duration that Fill put
      // there.
      EXPECT_EQ(log.Messages(), std::vector<std::string>{c.error});
      EXPECT_EQ(anim->GetNumTracks(), 2);  // left as it was
      EXPECT_EQ(anim->GetDuration(), 2.5f);
    }
  }
}

TEST_F(ModelAnimTest, EveryShortReadAndLyingCountFailsAndChangesNothing) {
  JModelAnim* source = NewAnim("source");
  Fill(*source);
  const std::string whole = Bytes(*source);
  std::vector<std::string> lies;
  // Every prefix of the valid chunk, from zero bytes to one byte short of whole.
  for (size_t size = 0; size < whole.size(); ++size) lies.push_back(whole.substr(0, size));
  std::string many_tracks = Head("TVAN", 1, "") + FloatBytes(1.0f);
  // A track count of 0xffffffff with no track data after it.
  PutU32(many_tracks, 0xffffffff);
  lies.push_back(many_tracks);
  std::string many_keys = whole;
  // 12 + 4 + 4 + 4 + 4 + 2 + 64 = 94: the 12-byte head, the duration, the track count, the name
  // length, "mast", the 16-bit reserved value and the 64-byte matrix, putting the offset at the
  // mast's first key count, which is overwritten with a huge count.
  const size_t first_block = 12 + 4 + 4 + 4 + 4 + 2 + 64;  // head, duration, count, "mast", i16, matrix
  many_keys.replace(first_block, 4, "\xff\xff\xff\x0f");
  lies.push_back(many_keys);
  std::string long_name = whole;
  // Offset 20 is 12 bytes of head plus the duration and the track count: the first track's name
  // length, replaced by a huge one.
  long_name.replace(20, 4, "\x00\x00\x00\x7f", 4);
  lies.push_back(long_name);

  // Each lie reads into a fresh animation, which must end with no tracks and a zero duration, so
  // nothing read before the failure is kept.
  for (size_t i = 0; i < lies.size(); ++i) {
    JModelAnim* anim = NewAnim("cut");
    LogCapture log;
    EXPECT_FALSE(Read(*anim, lies[i])) << i;
    EXPECT_EQ(log.Messages().size(), 1u) << i;
    EXPECT_EQ(anim->GetNumTracks(), 0) << i;
    EXPECT_EQ(anim->GetDuration(), 0.0f) << i;
  }
}

TEST_F(ModelAnimTest, SamplingAtAndBetweenKeys) {
  // Keys at times 1, 2 and 4: before the first key the first value holds, 1.5 lies halfway to
  // (10,0,0) giving x 5, 3 lies halfway from time 2 to 4 giving y 10, and past the last key the
  // last value holds.
  const KeyTrack<Vec3> position{{1.0f, 2.0f, 4.0f}, {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}};
  struct Row {
    float t;
    Vec3 expected;
  };
  const Row rows[] = {
      {0.0f, {0, 0, 0}},   {1.0f, {0, 0, 0}},  {1.5f, {5, 0, 0}},  {2.0f, {10, 0, 0}},
      {3.0f, {10, 10, 0}}, {4.0f, {10, 20, 0}}, {9.0f, {10, 20, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(position.Sample(row.t), row.expected) << row.t;

  const KeyTrack<Quat> rotation{{0.0f, 1.0f}, {Quat{}, Turn({0, 0, 1}, 90)}};
  struct Turned {
    float t;
    float degrees;  // about z
  };
  // Rotation interpolates by angle: 0.25 of the way from 0 to 90 degrees is 22.5; times before 0
  // and after 1 hold the end keys.
  for (const Turned& row : {Turned{-1, 0}, Turned{0, 0}, Turned{0.5f, 45}, Turned{0.25f, 22.5f}, Turned{1, 90},
                            Turned{2, 90}}) {
    const Quat expected = Turn({0, 0, 1}, row.degrees);
    const Quat got = rotation.Sample(row.t);
    // q and -q are the same rotation, so the absolute dot product near 1 is the comparison.
    EXPECT_NEAR(std::fabs(got.Dot(expected)), 1.0f, 1e-5f) << row.t;
  }

  const KeyTrack<uint8_t> shown_then_hidden{{0.0f, 1.0f}, {0, 1}};
  // Byte keys interpolate and truncate: from 0 to 1, time 0.99 gives 0.99, kept as 0, and only
  // time 1 reaches 1.
  for (float t : {0.0f, 0.5f, 0.99f}) EXPECT_EQ(shown_then_hidden.Sample(t), 0) << t;
  EXPECT_EQ(shown_then_hidden.Sample(1.0f), 1);
  const KeyTrack<uint8_t> wide{{0.0f, 1.0f}, {250, 10}};  // bytes taken unsigned
  // Unsigned, the midpoint of 250 and 10 is 130; read as signed, 250 would be -6 and the midpoint
  // 2.
  EXPECT_EQ(wide.Sample(0.5f), 130);
  // Keys out of order in a file: the fraction stays within 0..1, the value between the keys.
  const KeyTrack<uint8_t> disorder{{5.0f, 0.0f, 1.0f}, {200, 0, 100}};
  const uint8_t sampled = disorder.Sample(0.5f);
  // The result is unsigned, so only the upper bound of 200 needs checking.
  EXPECT_LE(sampled, 200);

  // Empty tracks sample as zero values, and for a rotation that is the all-zero quaternion, not
  // the identity.
  EXPECT_EQ(KeyTrack<Vec3>{}.Sample(1.0f), (Vec3{0, 0, 0}));
  EXPECT_EQ(KeyTrack<Quat>{}.Sample(1.0f), (Quat{0, 0, 0, 0}));
  EXPECT_EQ(KeyTrack<uint8_t>{}.Sample(1.0f), 0);
}

TEST_F(ModelAnimTest, ApplyingReplacesOrBlendsTheLocalMatrices) {
  JModel* model = TwoBoneModel();
  ASSERT_NE(model, nullptr);
  JModelAnim* anim = NewAnim("sway");
  AnimTrack mast;
  mast.bone_name = "MAST";  // case ignored
  mast.position = {{0.0f}, {{4, 0, 1}}};
  mast.rotation = {{0.0f}, {Turn({0, 0, 1}, 90)}};
  mast.visibility = {{0.0f, 1.0f}, {0, 1}};
  AnimTrack lost;
  lost.bone_name = "sail";
  anim->Tracks() = {mast, lost};
  // BindTracks returns false when any track's bone is missing, yet it still binds the tracks it
  // can find.
  EXPECT_FALSE(anim->BindTracks(*model));  // "sail" is no bone: skipped, the rest still apply
  EXPECT_EQ(anim->Tracks()[0].bound_bone, 1);
  EXPECT_EQ(anim->Tracks()[1].bound_bone, -1);

  struct Row {
    float weight;
    float t;
    Vec3 position;
    float degrees;
    bool visible;
  };
  const Row rows[] = {
      {1.0f, 0.0f, {4, 0, 1}, 90, true},
      {2.0f, 1.0f, {4, 0, 1}, 90, false},  // hidden from the later key's time
      {0.5f, 0.5f, {2, 0, 1}, 45, true},   // halfway from the bone's own pose
      {0.0f, 0.5f, {0, 0, 1}, 0, true},
  };
  for (const Row& row : rows) {
    // A fresh copy of the model's bones for each row, so every blend starts from the model's own
    // pose.
    std::vector<ModelBone> bones = model->Bones();
    anim->Apply(bones, row.t, row.weight);
    Vec3 scale, position;
    Quat rotation;
    bones[1].local.DecomposeQuat(scale, rotation, position);
    EXPECT_TRUE(Vec3::NearEqual(position, row.position, 1e-5f)) << row.weight;
    // Without scale keys the bone keeps its own scale instead of collapsing to nothing.
    EXPECT_TRUE(Vec3::NearEqual(scale, {3, 3, 3}, 1e-4f)) << row.weight;
    EXPECT_NEAR(std::fabs(rotation.Dot(Turn({0, 0, 1}, row.degrees))), 1.0f, 1e-5f) << row.weight;
    EXPECT_EQ(bones[1].visible, row.visible) << row.weight;
    EXPECT_EQ(bones[0].local, Mat4::Identity());  // no track for the root
  }

  std::vector<ModelBone> one_bone(1);  // a pose with fewer bones: nothing written past it
  anim->Apply(one_bone, 0.0f, 1.0f);
  EXPECT_EQ(one_bone[0].local, Mat4::Identity());
}

TEST_F(ModelAnimTest, OppositeQuaternionsBlendAlongTheShorterArc) {
  JModel* model = TwoBoneModel();
  ASSERT_NE(model, nullptr);
  std::vector<ModelBone> bones = model->Bones();
  const Quat q = Turn({0, 0, 1}, 80);
  // Mast's pose is set to a 20-degree turn with unit scale, replacing the model's scale of 3.
  bones[1].local = Mat4::Compose({1, 1, 1}, Mat3::FromQuat(Turn({0, 0, 1}, 20)), {});
  JModelAnim* anim = NewAnim("turn");
  AnimTrack mast;
  mast.bone_name = "Mast";
  // The negated q: blending toward it without correcting the sign would take the long way round.
  mast.rotation = {{0.0f}, {Quat{-q.x, -q.y, -q.z, -q.w}}};  // the same turn as q
  // A unit scale key equal to the pose's scale, so only the rotation changes.
  mast.scale = {{0.0f}, {{1, 1, 1}}};
  anim->Tracks() = {mast};
  anim->BindTracks(*model);
  anim->Apply(bones, 0.0f, 0.5f);
  Vec3 scale, position;
  Quat rotation;
  bones[1].local.DecomposeQuat(scale, rotation, position);
  // Halfway between 20 and 80 degrees is 50, which only the shorter arc gives.
  EXPECT_NEAR(std::fabs(rotation.Dot(Turn({0, 0, 1}, 50))), 1.0f, 1e-5f);
}

TEST_F(ModelAnimTest, TwoAnimationsBlendWithWeights) {
  JModel* model = TwoBoneModel();
  ASSERT_NE(model, nullptr);
  auto make = [&](const char* name, const Vec3& position, float degrees) {
    JModelAnim* anim = NewAnim(name);
    AnimTrack track;
    track.bone_name = "Mast";
    track.position = {{0.0f}, {position}};
    track.rotation = {{0.0f}, {Turn({1, 0, 0}, degrees)}};
    anim->Tracks() = {track};
    anim->BindTracks(*model);
    return anim;
  };
  // The first animation at weight 1 replaces Mast's pose; the second then blends from that result,
  // so the order of the Apply calls matters.
  JModelAnim* walk = make("walk", {0, 0, 2}, 0);
  JModelAnim* wave = make("wave", {0, 4, 2}, 60);
  struct Row {
    float second_weight;
    Vec3 position;
    float degrees;
  };
  // At weight 0.25, y goes a quarter of the way from 0 to 4, giving 1, and the turn a quarter of
  // the way from 0 to 60 degrees, giving 15.
  for (const Row& row : {Row{0.0f, {0, 0, 2}, 0}, Row{0.25f, {0, 1, 2}, 15}, Row{0.5f, {0, 2, 2}, 30},
                         Row{1.0f, {0, 4, 2}, 60}}) {
    std::vector<ModelBone> bones = model->Bones();
    walk->Apply(bones, 0.0f, 1.0f);
    wave->Apply(bones, 0.0f, row.second_weight);
    Vec3 scale, position;
    Quat rotation;
    bones[1].local.DecomposeQuat(scale, rotation, position);
    EXPECT_TRUE(Vec3::NearEqual(position, row.position, 1e-5f)) << row.second_weight;
    EXPECT_NEAR(std::fabs(rotation.Dot(Turn({1, 0, 0}, row.degrees))), 1.0f, 1e-5f) << row.second_weight;
  }
}

TEST_F(ModelAnimTest, AnimationFilesKeepTheirSectionsAndChunk) {
  JModelAnim* source = NewAnim("swim");
  Fill(*source);
  const std::string text = R"(JModelAnim "swim"
{
    ModelName = "fish";
    JAnmSection "start" { Start = 0.5; End = 1.25; Description = "first stroke"; }
}
)";
  // The text followed by the source's binary chunk as its tail, loaded as an animation file.
  JObject* loaded = Load(WithTail(text, "swim", Bytes(*source)), ObjectFileKind::Animation);
  auto* anim = ObjectCast<JModelAnim>(loaded);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->GetModelName(), "fish");  // the chunk's empty name leaves the text's
  EXPECT_EQ(anim->GetNumTracks(), 2);
  // The section is the animation's first child.
  auto* section = ObjectCast<JAnmSection>(anim->GetChild(0));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->start, 0.5f);
  EXPECT_EQ(section->end, 1.25f);
  EXPECT_EQ(section->description, InlineString("first stroke"));
  // The section's range, sampled: its start and its end on the "mast" position track.
  const KeyTrack<Vec3>& mast = anim->Tracks()[0].position;
  // 0.5 lies halfway between the keys at 0 and 1, giving (1,2,3); 1.25 lies past the last key,
  // which holds at (2,4,6).
  EXPECT_EQ(mast.Sample(section->start), (Vec3{1, 2, 3}));
  EXPECT_EQ(mast.Sample(section->end), (Vec3{2, 4, 6}));

  const std::string saved = Save(anim);
  auto* again = ObjectCast<JModelAnim>(Load(saved, ObjectFileKind::Animation));
  ASSERT_NE(again, nullptr);
  // Saving what was loaded back gives identical text, so the sections and the chunk both survive a
  // second round trip.
  EXPECT_EQ(Save(again), saved);
  EXPECT_EQ(again->GetNumTracks(), 2);
  EXPECT_EQ(again->GetDuration(), 2.5f);
}

// A file whose chunk lasts no real number of seconds is named once as it loads, and what
// loaded lasts no time and holds no tracks: a track that plays it ends.
TEST_F(ModelAnimTest, AnAnimationFileLastingNoNumberIsRefusedAsItLoads) {
  for (const float seconds : {std::nanf(""), INFINITY, -INFINITY}) {
    JModelAnim* source = NewAnim("swim");
    Fill(*source);
    source->SetDuration(seconds);
    LogCapture log;
    // An animation with an empty text body, so everything it holds comes from the chunk.
    JObject* loaded = Load(WithTail("JModelAnim \"swim\" { }\n", "swim", Bytes(*source)), ObjectFileKind::Animation);
    const std::vector<std::string> lines = log.Messages();
    ASSERT_FALSE(lines.empty()) << seconds;
    EXPECT_NE(lines[0].find("Animation file swim lasts"), std::string::npos) << lines[0];
    // One message in all over the whole load, not one per attempt to read the chunk.
    EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    auto* anim = ObjectCast<JModelAnim>(loaded);
    ASSERT_NE(anim, nullptr) << seconds;
    EXPECT_EQ(anim->GetDuration(), 0.0f) << seconds;  // as an animation whose chunk is cut short
    EXPECT_EQ(anim->GetNumTracks(), 0) << seconds;
  }
}

// The converter fills a 40-byte name field: a chunk naming its model with trailing zeros. JML
// text ends at a zero byte, so the name is saved cut there and the tail after it still reads.
TEST_F(ModelAnimTest, AModelNameHoldingZerosIsSavedCutAndTheTracksSurvive) {
  JModelAnim* source = NewAnim("swim");
  Fill(*source);
  std::string chunk = Bytes(*source);
  // Eleven bytes: "fish", two zero bytes, "rest" and the literal's terminating zero; the next line
  // pads them to 40 with zeros.
  const std::string padded("fish\0\0rest", 11);
  // The chunk's first 12 bytes are its empty-name head, replaced here by a head carrying the
  // 40-byte name.
  chunk.replace(0, 12, Head("TVAN", 1, padded + std::string(40 - padded.size(), '\0')));
  const std::string file = WithTail("JModelAnim \"swim\" { }\n", "swim", chunk);
  auto* anim = ObjectCast<JModelAnim>(Load(file, ObjectFileKind::Animation));
  ASSERT_NE(anim, nullptr);
  // In memory the chunk's name is kept whole, zeros included.
  ASSERT_EQ(anim->GetModelName().size(), 40u);

  LogCapture log;
  const std::string saved = Save(anim);
  EXPECT_TRUE(log.Contains("The ModelName of <swim> holds a zero byte, cut there"));
  auto* again = ObjectCast<JModelAnim>(Load(saved, ObjectFileKind::Animation));
  ASSERT_NE(again, nullptr);
  // The saved text ends the name at its first zero byte, leaving "fish".
  EXPECT_EQ(again->GetModelName(), "fish");
  EXPECT_EQ(again->GetNumTracks(), 2);
  // Rewriting the reloaded animation gives the same chunk bytes as the one loaded before the save.
  EXPECT_EQ(Bytes(*again), Bytes(*anim));
}

}  // namespace
