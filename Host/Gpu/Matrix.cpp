/*
 * Builds and applies the transforms of the renderer. With row vectors the translation sits in
 * m[3], and Multiply(a, b) gives the matrix that applies a before b. The view from LookAtRH looks
 * down -z, which is what both projections expect, so a chain runs view first and then projection.
 */
#include "Host/Gpu/Matrix.h"

#include <cmath>

namespace Host::Gpu {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Normalised(const Vec3& v)
{
    float length = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged rather than divided by zero.
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

} // namespace

Mat4 Identity()
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0f;
    return r;
}

Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Mat4 OrthoOffCenterRH(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Mat4 r;
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    // With the term in m[3][2], z = -zNear gives 0 and z = -zFar gives 1; equal planes would
    // divide by zero.
    r.m[2][2] = 1.0f / (zNear - zFar);
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = zNear / (zNear - zFar);
    r.m[3][3] = 1.0f;
    return r;
}

Mat4 PerspectiveOffCenterRH(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Mat4 r;
    r.m[0][0] = 2.0f * zNear / (right - left);
    r.m[1][1] = 2.0f * zNear / (top - bottom);
    r.m[2][0] = (left + right) / (right - left);
    r.m[2][1] = (top + bottom) / (top - bottom);
    r.m[2][2] = zFar / (zNear - zFar);
    // Makes w equal to -z, the distance ahead of the camera. At z = -zFar, depth and w both come
    // out as zFar, so the divide gives 1.
    r.m[2][3] = -1.0f;
    r.m[3][2] = zNear * zFar / (zNear - zFar);
    return r;
}

Mat4 LookAtRH(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    // Points from the target back to the eye. An up parallel to it makes x and y zero and flattens
    // the view.
    Vec3 z = Normalised(Sub(eye, target));
    Vec3 x = Normalised(Cross(up, z));
    Vec3 y = Cross(z, x);
    Mat4 r;
    r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
    r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
    r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
    // Moves the eye itself to the origin, measured along the camera's own axes.
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    r.m[3][3] = 1.0f;
    return r;
}

void TransformPoint(const Mat4& m, float x, float y, float z, float out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
}

} // namespace Host::Gpu
