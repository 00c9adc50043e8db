/*
 * Moves a car round a closed loop of points at a constant speed, one fixed step at a time. The
 * car's place is kept as a segment number and the metres driven along that segment: JoinPath sets
 * both from where the car stands, FixedUpdate advances them, and place turns the result into a
 * position and an eased heading. A pause is a single time on the game clock, which FixedUpdate
 * checks before it moves anything.
 */
#include "platform/vehicles/waypoint_follower.h"

#include <cmath>
#include <limits>

#include "platform/core/read_only_field.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"

namespace eng {
namespace {

// The point on segment a-b nearest to p, as a share of the way from a.
float nearestShare(Vector3 a, Vector3 b, Vector3 p) {
    const Vector3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    // Two points in the same place give no line to project on and a division by zero, so the share
    // is then 0.
    return len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0;
}

}  // namespace

Vector3 WaypointPath::worldPoint(int i) const {
    const int n = count();
    if (n == 0) return transform()->position();
    // The double remainder brings negative numbers into range as well: with 4 points, -1 becomes 3
    // and 4 becomes 0.
    return transform()->TransformPoint(points[size_t(((i % n) + n) % n)]);
}

float WaypointPath::length() const {
    float total = 0;
    // The last round asks for point count(), which wraps to point 0, so the closing segment is
    // included.
    for (int i = 0; i < count(); ++i) total += Vector3::Distance(worldPoint(i), worldPoint(i + 1));
    return total;
}

void WaypointFollower::Pause() { resumeAt_ = std::numeric_limits<double>::infinity(); }
void WaypointFollower::PauseFor(float seconds) { resumeAt_ = Time::gameClock() + seconds; }
void WaypointFollower::Resume() { resumeAt_ = 0; }
bool WaypointFollower::isPaused() const { return Time::gameClock() < resumeAt_; }

int WaypointFollower::nextPoint() const {
    const int n = path ? path->count() : 0;
    return n ? (segment_ + 1) % n : 0;
}

void WaypointFollower::JoinPath() {
    // Without points joined_ stays false, so FixedUpdate joins later, once the path has at least
    // two.
    if (!path || path->count() == 0) return;
    const Vector3 here = transform()->position();
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < path->count(); ++i) {
        const Vector3 a = path->worldPoint(i), b = path->worldPoint(i + 1);
        const float share = nearestShare(a, b, here);
        const float d = Vector3::Distance(here, Vector3::Lerp(a, b, share));
        if (d < best) {
            best = d;
            segment_ = i;
            along_ = share * Vector3::Distance(a, b);
        }
    }
    joined_ = true;
    const Vector3 a = path->worldPoint(segment_), b = path->worldPoint(segment_ + 1);
    place(Vector3::MoveTowards(a, b, along_), b - a, 0);
}

void WaypointFollower::place(Vector3 at, Vector3 heading, float dt) {
    Quaternion facing = transform()->rotation();
    // Coinciding points give no direction to look in; the car then keeps the way it faces.
    if (heading.sqrMagnitude() > 1e-8f) {
        const Quaternion goal = Quaternion::LookRotation(heading);
        // dt 0: a cut straight onto the heading
        facing = dt > 0 ? Quaternion::Slerp(facing, goal, Mathf::Clamp01(dt * turnRate)) : goal;
    }
    RigidBody* rb = GetComponent<RigidBody>();
    // A join (dt 0) is a jump, so it sets the transform directly even when there is a body.
    if (rb && rb->isActiveAndEnabled() && dt > 0) {
        rb->MovePosition(at);
        rb->MoveRotation(facing);
    } else {
        transform()->SetPositionAndRotation(at, facing);
    }
}

void WaypointFollower::FixedUpdate() {
    if (!path || path->count() < 2 || isPaused()) return;
    if (!joined_) JoinPath();
    const float dt = Time::fixedDeltaTime();
    const float loop = path->length();
    if (!(loop > 0)) return;  // every point in one place: nowhere to go
    float left = speed * dt;
    // Whole laps in one step (only at absurd speeds) are counted, not driven.
    if (left >= loop) {
        laps_ += int(left / loop);
        left = std::fmod(left, loop);
    }
    // At most one pass over every point: the step is now shorter than the loop.
    for (int i = 0; i <= path->count() && left > 0; ++i) {
        const float len =
            Vector3::Distance(path->worldPoint(segment_), path->worldPoint(segment_ + 1));
        // With 2 m left of the segment and 5 m to drive, the car uses up 2 and enters the next
        // segment with 3 to go. Reaching the end exactly also moves on to the next segment, with
        // along_ back at 0.
        if (along_ + left < len) {
            along_ += left;
            break;
        }
        left -= len - along_;
        along_ = 0;
        segment_ = (segment_ + 1) % path->count();
        if (segment_ == 0) ++laps_;
    }
    const Vector3 a = path->worldPoint(segment_), b = path->worldPoint(segment_ + 1);
    place(Vector3::MoveTowards(a, b, along_), b - a, dt);
}

REGISTER(WaypointPath).FIELD(points);

REGISTER(WaypointFollower)
    .FIELD(path)
    .FIELD(speed)
    .FIELD(turnRate)
    .field(readOnlyField("isPaused", &WaypointFollower::isPaused, "follows from the pauses"))
    .field(readOnlyField("nextPoint", &WaypointFollower::nextPoint, "follows from the drive"))
    .field(readOnlyField("laps", &WaypointFollower::laps, "follows from the drive"))
    .method("Pause", &WaypointFollower::Pause)
    .method("PauseFor", &WaypointFollower::PauseFor)
    .method("Resume", &WaypointFollower::Resume)
    .method("JoinPath", &WaypointFollower::JoinPath);

}  // namespace eng
