#pragma once
// 4x4 matrices in the device's convention: row vectors (v' = v * M), stored row by row, with the
// translation in the fourth row. Right-handed view and projection helpers map depth to 0..1.

namespace Host::Gpu {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

struct Mat4 {
    float m[4][4] = {};

    bool operator==(const Mat4&) const = default;
};

Mat4 Identity();

// a * b: applies a first, then b.
Mat4 Multiply(const Mat4& a, const Mat4& b);

// Orthographic projection of the box left..right, bottom..top, zNear..zFar (looking down -z).
Mat4 OrthoOffCenterRH(float left, float right, float bottom, float top, float zNear, float zFar);

// Perspective projection whose near plane spans left..right, bottom..top at distance zNear.
Mat4 PerspectiveOffCenterRH(float left, float right, float bottom, float top, float zNear, float zFar);

// View matrix of a camera at eye looking at target, with up giving the vertical.
Mat4 LookAtRH(const Vec3& eye, const Vec3& target, const Vec3& up);

// Transforms the point (x, y, z, 1); returns x, y, z and w.
void TransformPoint(const Mat4& m, float x, float y, float z, float out[4]);

} // namespace Host::Gpu
