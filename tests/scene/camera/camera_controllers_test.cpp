/*
 * Drives the two camera controllers against the fixture's camera and recording window server: the
 * orbiting character camera and the edit camera. Each test sets controller fields directly and
 * calls the controller's PreRender to write the camera's pose. Where view matrices matter, it then
 * calls the camera's own PreRender so the recording render server holds the result. Mouse and
 * wheel events go in through OnMouse and OnWheel, and pointer warps and capture show up as
 * recorded window calls. The last test checks how a camera is found by name and which members each
 * class reflects.
 */
#include <cmath>

#include "camera_fixture.h"
#include "scene/instances/model_instance.h"
#include "support/fake_model.h"

namespace {

// Takes type before button, while the event's initializer order puts button before type, so
// callers pass type first.
MouseEvent Mouse(int32_t type, int32_t button, int32_t x, int32_t y) { return {false, button, type, x, y}; }

}  // namespace

// The orbit widget covers the same 800 x 600 rectangle as the camera, and SetUp stops the test if
// "cam" did not resolve to the fixture's camera, since every check reads camera_.
class CharCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    orbit_ = Add(new JCharCamera, "orbit");
    orbit_->SetExtents({0.0f, 0.0f, 800.0f, 600.0f});
    orbit_->SetCamera("cam");
    ASSERT_EQ(orbit_->Camera(), camera_);
  }
  JCharCamera* orbit_ = nullptr;
};

// No distance is set, so each eye lies 10 units from the origin. Pitch counts from straight above:
// 0 puts the eye on +z, 90 is level, and 45 gives 10 * sin 45 = 7.0711 on both x and z. Heading
// turns about z, with 0 on +x and 90 on +y. Straight above, the right row still follows the
// heading.
TEST_F(CharCameraTest, OrbitPlacesTheCameraAroundTheTrackPoint) {
  struct Case {
    float heading, pitch;
    Vec3 eye;    // where the camera ends up
    Vec3 right;  // its right row
  };
  const Case cases[] = {
      {0.0f, 90.0f, {10, 0, 0}, {0, -1, 0}},     // level, on +x
      {90.0f, 90.0f, {0, 10, 0}, {1, 0, 0}},     // level, on +y
      {0.0f, 45.0f, {7.0711f, 0, 7.0711f}, {0, -1, 0}},
      {0.0f, 0.0f, {0, 0, 10}, {0, -1, 0}},      // straight above: right from the heading
      {90.0f, 0.0f, {0, 0, 10}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    orbit_->heading_ = c.heading;
    orbit_->pitch_ = c.pitch;
    // The controller writes the camera's pose here, and the camera's own PreRender below then
    // hands its view to the render server, so that order matters for the last check.
    orbit_->PreRender();
    const Vec3 centre{0, 0, 0};
    ExpectNear(camera_->GetPos(), c.eye);
    ExpectNear(camera_->CameraMatrix().Row(0), c.right);
    Vec3 towards = centre - c.eye;
    towards.Normalize();
    ExpectNear(camera_->GetViewDir(), towards);
    camera_->PreRender();
    ExpectNear(render_.view.TransformPoint(centre), {0, 0, 10});  // the centre dead ahead
  }
}

// The fake model maps "figure" to model 3 and its bone "3:head" to 4, whose world matrix places it
// at (2, 3, 4). The track point lifts the centre to (2, 3, 5), and heading 0 with pitch 90 puts
// the eye 10 along +x, at (12, 3, 5).
TEST_F(CharCameraTest, TheOrbitCentreFollowsTheTrackedBone) {
  FakeModel model;
  model.models = {{"figure", 3}};
  model.bones = {{"3:head", 4}};
  model.bone_worlds[4] = Mat4::Compose(Vec3{1, 1, 1}, Mat3::Identity(), Vec3{2, 3, 4});
  auto* figure = Add(new JModelInstance, "figure");
  figure->model_ = "figure";
  figure->LoadResources();
  orbit_->model_instance_ = "figure";
  orbit_->track_bone_ = "head";
  orbit_->track_point_ = {0, 0, 1};
  orbit_->Init();
  orbit_->heading_ = 0.0f;
  orbit_->pitch_ = 90.0f;
  orbit_->PreRender();
  ExpectNear(camera_->GetPos(), {12, 3, 5});  // level on +x of the head, raised by the track point
}

// Pitch is left at its starting value, which looks straight down here, and with a distance of 20
// the eye sits 20 above (5, 6, 7). The determinant check makes sure that looking along -z still
// gives a rotation rather than a collapsed matrix.
TEST_F(CharCameraTest, PitchZeroLooksStraightDownOntoTheTrackedPoint) {
  orbit_->track_point_ = {5, 6, 7};
  orbit_->track_dist_ = 20.0f;
  orbit_->PreRender();
  camera_->PreRender();
  ExpectNear(camera_->GetViewDir(), {0, 0, -1});
  EXPECT_NEAR(std::fabs(Mat3::FromMat4(camera_->CameraMatrix()).Determinant()), 1.0f, 1e-5f);
  ExpectNear(render_.view.TransformPoint({5, 6, 7}), {0, 0, 20});
  ExpectNear(render_.view.TransformPoint({5, 7, 7}), {-1, 0, 20});  // heading 0: +y lies to the left
}

// The rotate speed is raised so that modest pointer moves turn far enough to reach the limits.
TEST_F(CharCameraTest, MouseMovesTurnTheOrbitWithinTheLimits) {
  orbit_->rotate_speed_ = 1000.0f;
  orbit_->pitch_ = 45.0f;
  MouseEvent start = Mouse(kMouseMove, kMouseNone, 400, 300);
  orbit_->OnMouse(&start);
  orbit_->PreRender();
  // The angles are reset after the first PreRender, so the next moves are measured from known
  // values whatever the first move did.
  orbit_->pitch_ = 45.0f;
  orbit_->heading_ = 0.0f;
  MouseEvent up = Mouse(kMouseMove, kMouseNone, 400, 200);  // up the screen: pitch grows
  orbit_->OnMouse(&up);
  EXPECT_FALSE(up.handled);
  orbit_->PreRender();
  // Moving up 100 of the 300 half-height pixels is a third in clip y. At speed 1000 that is about
  // 333 degrees added to 45, so the pitch stops at its 90 limit.
  EXPECT_FLOAT_EQ(orbit_->pitch_, 90.0f);
  EXPECT_FLOAT_EQ(orbit_->heading_, 0.0f);
  MouseEvent right = Mouse(kMouseMove, kMouseNone, 480, 200);  // a tenth of the width in clip x
  orbit_->OnMouse(&right);
  orbit_->PreRender();
  // 80 of the 400 half-width pixels is 0.2 in clip x, and 0.2 * 1000 gives 200 degrees without
  // reaching a heading limit.
  EXPECT_NEAR(orbit_->heading_, 0.2f * 1000.0f, 0.05f);
}

// Within a few pixels of an edge, the pointer is warped to 5 pixels inside the opposite edge: x 2
// goes to 800 - 5 = 795, and y 596 goes to 5. The centre needs no warp.
TEST_F(CharCameraTest, PointerNearAnEdgeWrapsToTheOtherSide) {
  struct Case {
    int32_t x, y;
    const char* call;  // what the window server is told; "" for nothing
  };
  const Case cases[] = {{2, 300, "SetMousePos 795 300"}, {798, 300, "SetMousePos 5 300"},
                        {400, 1, "SetMousePos 400 595"}, {400, 596, "SetMousePos 400 5"},
                        {400, 300, ""}};
  for (const Case& c : cases) {
    window_.calls.clear();
    MouseEvent move = Mouse(kMouseMove, kMouseNone, c.x, c.y);
    orbit_->OnMouse(&move);
    // An empty call string stands for no recorded call, so its first character decides which list
    // is expected.
    const CallList expected = c.call[0] ? CallList{c.call} : CallList{};
    EXPECT_EQ(window_.Calls(), expected) << c.x << " " << c.y;
  }
}

// With the camera name unresolved, PreRender and even a move at (1, 1) next to the corner leave
// the fixture camera untouched and warp nothing.
TEST_F(CharCameraTest, WithoutACameraNothingMoves) {
  orbit_->SetCamera("nothing");
  EXPECT_EQ(orbit_->Camera(), nullptr);
  const Mat4 before = camera_->CameraMatrix();
  orbit_->pitch_ = 30.0f;
  orbit_->PreRender();
  MouseEvent move = Mouse(kMouseMove, kMouseNone, 1, 1);
  orbit_->OnMouse(&move);
  EXPECT_EQ(camera_->CameraMatrix(), before);
  EXPECT_TRUE(window_.Calls().empty());
}

// The edit widget shares the camera's 800 x 600 rectangle and is bound to "cam" before InitTree.
class EditCameraTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    edit_ = Add(new JEditCamera, "edit");
    edit_->SetExtents({0.0f, 0.0f, 800.0f, 600.0f});
    edit_->SetCamera("cam");
    edit_->InitTree();
  }
  void Send(int32_t type, int32_t button, int32_t x, int32_t y) {
    MouseEvent event = Mouse(type, button, x, y);
    edit_->OnMouse(&event);
  }
  JEditCamera* edit_ = nullptr;
};

// PreRender applies the limits: zoom stays within 300 to 1200 and tilt within -180 to 0. The
// default roll limits put the maximum below the minimum, so roll is left alone and 720 survives.
TEST_F(EditCameraTest, ZoomRollAndTiltAreClampedWhereTheLimitsFormARange) {
  struct Case {
    float zoom, roll, tilt;
    float want_zoom, want_roll, want_tilt;
  };
  const Case cases[] = {{1000, 0, 0, 1000, 0, 0},
                        {100, 0, 0, 300, 0, 0},
                        {5000, 0, 0, 1200, 0, 0},
                        {800, 720, 0, 800, 720, 0},  // MaxRoll below MinRoll: free
                        {800, 0, 30, 800, 0, 0},
                        {800, 0, -200, 800, 0, -180}};
  for (const Case& c : cases) {
    edit_->zoom_ = c.zoom;
    edit_->roll_ = c.roll;
    edit_->tilt_ = c.tilt;
    edit_->PreRender();
    EXPECT_FLOAT_EQ(edit_->zoom_, c.want_zoom);
    EXPECT_FLOAT_EQ(edit_->roll_, c.want_roll);
    EXPECT_FLOAT_EQ(edit_->tilt_, c.want_tilt);
  }
}

// From the default zoom of 800, the camera sits 790 from the look-at point, which is 10 less and
// matches the camera's default near plane. Tilt -90 swings it from +z onto +y, and roll 90 on top
// of that onto -x, with the roll limits set to a real range of -360 to 360.
TEST_F(EditCameraTest, CameraLooksAtTheCentreFromZoomMinusTheNearPlane) {
  struct Case {
    float roll, tilt;
    Vec3 pos;
  };
  const Case cases[] = {{0, 0, {0, 0, 790}}, {0, -90, {0, 790, 0}}, {90, -90, {-790, 0, 0}}};
  edit_->look_at_ = {0, 0, 0};
  edit_->max_roll_ = 360.0f;
  edit_->min_roll_ = -360.0f;
  for (const Case& c : cases) {
    edit_->roll_ = c.roll;
    edit_->tilt_ = c.tilt;
    edit_->PreRender();
    ExpectNear(camera_->GetPos(), c.pos, 0.01f);
    camera_->PreRender();
    ExpectNear(render_.view.TransformPoint({0, 0, 0}), {0, 0, 790}, 0.01f);
  }
  edit_->roll_ = edit_->tilt_ = 0.0f;
  edit_->PreRender();
  ExpectNear(camera_->CameraMatrix().Row(1), {0, -1, 0});  // screen up is -y from above
}

// By default a button press needs the modifier key, so a plain left press leaves the state idle
// and captures nothing. The wheel needs no key: a delta of 12 sets the state to zooming and takes
// 120 off the zoom of 800 on the next PreRender.
TEST_F(EditCameraTest, WithoutAltButtonsAreIgnoredButTheWheelZooms) {
  Send(kMouseDown, kMouseLeft, 100, 100);
  EXPECT_EQ(edit_->GetDragState(), kEditIdle);
  EXPECT_TRUE(window_.Calls().empty());
  WheelEvent wheel{false, 12};
  edit_->OnWheel(&wheel);
  EXPECT_TRUE(wheel.handled);
  EXPECT_EQ(edit_->GetDragState(), kEditZooming);
  edit_->PreRender();
  EXPECT_FLOAT_EQ(edit_->zoom_, 800.0f - 120.0f);
}

// Clearing use_control_key_ lets plain buttons drag: left rotates, middle pans and right zooms.
TEST_F(EditCameraTest, ButtonDragsRotatePanAndZoom) {
  edit_->use_control_key_ = false;
  edit_->max_roll_ = 360.0f;
  edit_->min_roll_ = -360.0f;
  edit_->PreRender();

  Send(kMouseDown, kMouseLeft, 100, 100);
  EXPECT_EQ(edit_->GetDragState(), kEditRotating);
  // A drag captures the pointer through the window server, and releasing the button clears the
  // capture.
  EXPECT_EQ(window_.Calls(), CallList{"SetCapture 1"});
  Send(kMouseMove, kMouseLeft, 150, 80);
  edit_->PreRender();
  // Moving 50 pixels right gives roll 10 and moving 20 pixels up gives tilt -4, a fifth of a
  // degree per pixel at the default speeds.
  EXPECT_FLOAT_EQ(edit_->roll_, 10.0f);
  EXPECT_FLOAT_EQ(edit_->tilt_, -4.0f);
  Send(kMouseUp, kMouseLeft, 150, 80);
  EXPECT_EQ(edit_->GetDragState(), kEditIdle);
  EXPECT_EQ(window_.capture, nullptr);

  // Roll and tilt go back to zero and pass through the camera's PreRender, so the pan starts from
  // the straight-down view.
  edit_->roll_ = edit_->tilt_ = 0.0f;
  edit_->PreRender();
  camera_->PreRender();
  Send(kMouseDown, kMouseMiddle, 400, 300);
  Send(kMouseMove, kMouseMiddle, 480, 300);  // the pointer goes right: the centre goes left
  edit_->PreRender();
  EXPECT_LT(edit_->look_at_.x, -1.0f);
  EXPECT_NEAR(edit_->look_at_.y, 0.0f, 1e-3f);
  EXPECT_NEAR(edit_->look_at_.z, 0.0f, 1e-3f);
  Send(kMouseUp, kMouseMiddle, 480, 300);

  Send(kMouseDown, kMouseRight, 400, 300);
  Send(kMouseMove, kMouseRight, 400, 301);  // down the screen: towards, zoom shrinks
  edit_->PreRender();
  EXPECT_LT(edit_->zoom_, 800.0f);
  const float zoom = edit_->zoom_;
  Send(kMouseMove, kMouseRight, 400, 300);
  edit_->PreRender();
  EXPECT_GT(edit_->zoom_, zoom);
  Send(kMouseMove, kMouseNone, 400, 300);  // no button held: idle
  EXPECT_EQ(edit_->GetDragState(), kEditIdle);
}

// Invoking the Home member copies the home values into zoom, tilt and roll, and home roll keeps
// its default of 0.
TEST_F(EditCameraTest, HomeRestoresTheHomeValues) {
  edit_->home_zoom_ = 500.0f;
  edit_->home_tilt_ = -30.0f;
  edit_->zoom_ = 900.0f;
  EXPECT_TRUE(edit_->InvokeMember("Home", -1));
  EXPECT_FLOAT_EQ(edit_->zoom_, 500.0f);
  EXPECT_FLOAT_EQ(edit_->tilt_, -30.0f);
  EXPECT_FLOAT_EQ(edit_->roll_, 0.0f);
}

// "stage.cam" finds the camera by a dotted path from the root widget. A name that finds a plain
// widget is accepted as text but leaves the controller without a camera. OwnMemberNames lists only
// what each class declares, in order, so the shared Camera member shows once, on the base
// controller class.
TEST_F(CameraTest, ControllersResolveTheirCameraAtInitialisation) {
  auto* edit = Add(new JEditCamera, "edit");
  EXPECT_TRUE(edit->SetMemberText("Camera", "stage.cam"));
  EXPECT_EQ(edit->Camera(), camera_);
  auto* orbit = Add(new JCharCamera, "orbit");
  auto* plain = Add(new JWidget, "plain");
  (void)plain;
  ASSERT_TRUE(orbit->SetMemberText("Camera", "plain"));  // not a camera
  EXPECT_EQ(orbit->Camera(), nullptr);
  const std::vector<std::string> edit_names = {
      "Roll",    "Tilt",    "Zoom",      "HomeRoll",  "HomeTilt",  "HomeZoom",  "MaxRoll",
      "MaxTilt", "MaxZoom", "MinRoll",   "MinTilt",   "MinZoom",   "RollSpeed", "TiltSpeed",
      "ZoomSpeed", "FocusDist", "UseControlKey", "LookAt", "Home"};
  EXPECT_EQ(OwnMemberNames("editcamera"), edit_names);
  const std::vector<std::string> char_names = {"ModelInstance", "TrackBone", "TrackPoint", "TrackDist",
                                               "RotateSpeed",   "Heading",   "Pitch",      "MinPitch",
                                               "MaxPitch",      "MinHeading", "MaxHeading"};
  EXPECT_EQ(OwnMemberNames("charcamera"), char_names);
  EXPECT_EQ(OwnMemberNames("cameracontroller"), std::vector<std::string>{"Camera"});
}
