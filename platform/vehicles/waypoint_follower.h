#pragma once
// Traffic: a car that drives round a closed loop of points at a set speed. The car is moved,
// not driven through its wheels: give it a kinematic rigid body, and it pushes what it meets
// (without one its transform is moved). It faces the way it goes, easing round the corners.
//
// Pausing: Pause() stops it until Resume(); PauseFor(s) stops it and lets it drive on s
// seconds of game time later. Each call replaces the pause before it, so a timed pause ends an
// indefinite one, and an indefinite pause cancels a pending timed resume.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

// The loop's points, in the path object's own space; the last joins back to the first.
class WaypointPath : public Behaviour {
public:
    std::vector<Vector3> points;

    int count() const { return int(points.size()); }
    Vector3 worldPoint(int i) const;  // wraps round the loop
    float length() const;             // metres round the loop, in world space
};

class WaypointFollower : public Behaviour {
public:
    Ref<WaypointPath> path;
    float speed = 10;    // metres per second
    float turnRate = 5;  // heading easing per second, as a + (b - a) x frame time x rate

    void Pause();
    void PauseFor(float seconds);
    void Resume();
    bool isPaused() const;
    // The point it is driving towards, and how many times it has passed its first point.
    int nextPoint() const;
    int laps() const { return laps_; }
    // Puts it on the loop at the point of the loop nearest to it; Start does this once.
    void JoinPath();

    void Start() override { JoinPath(); }
    void FixedUpdate() override;

private:
    void place(Vector3 at, Vector3 heading, float dt);

    int segment_ = 0;  // from point segment_ to the next
    float along_ = 0;  // metres along that segment
    int laps_ = 0;
    double resumeAt_ = 0;  // game clock; infinity while paused with no resume
    bool joined_ = false;
};

}  // namespace eng
