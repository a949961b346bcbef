#pragma once
// Small value types shared by every engine module. World units are the physics metres.
#include <cmath>

namespace zl {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    Vec2 normalized() const {
        float l = length();
        return l > 0 ? Vec2{x / l, y / l} : Vec2{};
    }
    // Rotates counter-clockwise by the given angle in degrees.
    Vec2 rotated(float deg) const {
        float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
        return {x * c - y * s, x * s + y * c};
    }
};

inline float distance(Vec2 a, Vec2 b) {
    return (a - b).length();
}

// Colour with components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// Axis-aligned rectangle: min corner and size.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    constexpr bool operator==(const Rect&) const = default;
};

template <class T>
constexpr T clamp01(T v) {
    return v < T(0) ? T(0) : (v > T(1) ? T(1) : v);
}

constexpr float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// atan2 of floats that gives the same bits on every machine the game runs on. The C library's
// float atan2 is off by an ulp for some angles, and not for the same angles on x86-64 as on
// arm64, so a seeded ride would part ways between the desktop and a phone. The double atan2
// rounded to float is the nearest float on both. (sin, cos and pow of floats agree already.)
inline float atan2_stable(float y, float x) {
    return float(std::atan2(double(y), double(x)));
}

}  // namespace zl
