// The orbit camera's arithmetic in millimetres: quaternions written {scalar, x, y, z} (a QML
// quaternion passes as one), vectors {x, y, z}. Plain values in and out.

// magnification x distance: the orthographic zoom that frames like a perspective distance
export const ORTHO_PRODUCT = 780
export const MIN_DISTANCE_MM = 40
export const MAX_MAGNIFICATION = 24.0
const BASE_MAX_DISTANCE_MM = 2400
const BASE_MIN_MAGNIFICATION = 0.30
// the farthest camera is this many stack diagonals away, so even a narrow view fits the stack
const MAX_DISTANCE_PER_DIAGONAL = 8
const WHEEL_IN = 0.88
const WHEEL_OUT = 1.14
const DRAG_RADIANS_PER_PX = 0.006

export function clamp(x, lo, hi) {
    return Math.max(lo, Math.min(hi, x))
}

export function quat(scalar, x, y, z) {
    return { scalar: scalar, x: x, y: y, z: z }
}

export function qMul(a, b) {
    return quat(a.scalar * b.scalar - a.x * b.x - a.y * b.y - a.z * b.z,
                a.scalar * b.x + a.x * b.scalar + a.y * b.z - a.z * b.y,
                a.scalar * b.y - a.x * b.z + a.y * b.scalar + a.z * b.x,
                a.scalar * b.z + a.x * b.y - a.y * b.x + a.z * b.scalar)
}

function cross(a, b) {
    return { x: a.y * b.z - a.z * b.y, y: a.z * b.x - a.x * b.z, z: a.x * b.y - a.y * b.x }
}

export function rotateVector(q, v) {
    const u = { x: q.x, y: q.y, z: q.z }
    const c = cross(u, v)
    const t = { x: 2 * c.x, y: 2 * c.y, z: 2 * c.z }
    const ut = cross(u, t)
    return { x: v.x + q.scalar * t.x + ut.x, y: v.y + q.scalar * t.y + ut.y, z: v.z + q.scalar * t.z + ut.z }
}

// Ry(yaw) x Rx(-pitch): a positive pitch puts the camera above the target.
export function orbitFromYawPitch(yawDeg, pitchDeg) {
    const yaw = yawDeg * Math.PI / 180
    const pitch = pitchDeg * Math.PI / 180
    return qMul(quat(Math.cos(yaw / 2), 0, Math.sin(yaw / 2), 0), quat(Math.cos(pitch / 2), -Math.sin(pitch / 2), 0, 0))
}

// Trackball: post-multiplied, so the turn is about the camera's own axes.
export function dragOrbit(orbit, dx, dy) {
    const ax = -dy * DRAG_RADIANS_PER_PX
    const ay = dx * DRAG_RADIANS_PER_PX
    const qx = quat(Math.cos(ax / 2), Math.sin(ax / 2), 0, 0)
    const qy = quat(Math.cos(ay / 2), 0, Math.sin(ay / 2), 0)
    return qMul(orbit, qMul(qx, qy))
}

export function cameraDirection(orbit) {
    return rotateVector(orbit, { x: 0, y: 0, z: 1 })
}

export function screenUp(orbit) {
    return rotateVector(orbit, { x: 0, y: 1, z: 0 })
}

export function screenRight(orbit) {
    return rotateVector(orbit, { x: 1, y: 0, z: 0 })
}

// Codes 0 X, 1 Y, -1 -X, -2 -Y, -3 -Z; anything else (2 is the one used) is the Z view.
export function axisYawPitch(axisCode) {
    if (axisCode === 0)
        return { yaw: 90, pitch: 0 }
    if (axisCode === -1)
        return { yaw: -90, pitch: 0 }
    if (axisCode === 1)
        return { yaw: 90, pitch: 90 }
    if (axisCode === -2)
        return { yaw: 90, pitch: -90 }
    if (axisCode === -3)
        return { yaw: 180, pitch: 0 }
    return { yaw: 0, pitch: 0 }
}

export function stackDiagonal(w, h, l) {
    return Math.sqrt(w * w + h * h + l * l)
}

// One range for the wheel, the fit, the default zoom and the switch back to perspective; a long
// stack raises the top so it can still be framed whole.
export function distanceRange(w, h, l) {
    return { min: MIN_DISTANCE_MM, max: Math.max(BASE_MAX_DISTANCE_MM, MAX_DISTANCE_PER_DIAGONAL * stackDiagonal(w, h, l)) }
}

export function magnificationRange(range) {
    return { min: Math.min(BASE_MIN_MAGNIFICATION, ORTHO_PRODUCT / range.max), max: MAX_MAGNIFICATION }
}

export function distanceToMagnification(d, range) {
    const m = magnificationRange(range)
    return clamp(ORTHO_PRODUCT / Math.max(1, d), m.min, m.max)
}

export function magnificationToDistance(mag, range) {
    const m = magnificationRange(range)
    return clamp(ORTHO_PRODUCT / Math.max(m.min, mag), range.min, range.max)
}

export function zoomEquivalentMm(orthographic, d, mag, range) {
    return orthographic ? ORTHO_PRODUCT / Math.max(magnificationRange(range).min, mag) : Math.max(1, d)
}

// One step per wheel event; a purely horizontal scroll (deltaY 0) is not a zoom.
export function wheelDistance(d, deltaY, range) {
    if (!deltaY)
        return d
    return clamp(d * (deltaY > 0 ? WHEEL_IN : WHEEL_OUT), range.min, range.max)
}

export function wheelMagnification(mag, deltaY, range) {
    if (!deltaY)
        return mag
    const m = magnificationRange(range)
    return clamp(mag * (deltaY > 0 ? WHEEL_OUT : WHEEL_IN), m.min, m.max)
}

// The sphere around the stack's box fits the narrower field of view with a 10 % margin.
export function fitDistance(w, h, l, viewWidthPx, viewHeightPx, fovYDeg, range) {
    const aspect = Math.max(0.25, viewWidthPx / Math.max(1, viewHeightPx))
    const fovY = Math.max(0.1, fovYDeg * Math.PI / 180)
    const fovX = 2 * Math.atan(Math.tan(fovY / 2) * aspect)
    const halfFov = Math.max(0.08, Math.min(fovX, fovY) / 2)
    const fit = (stackDiagonal(w, h, l) / 2) / Math.max(0.08, Math.sin(halfFov)) * 1.1
    return clamp(fit, range.min, range.max)
}

// Radius about the origin of everything the scene may draw: the stack with its guides and the
// reference grids.
export function sceneRadius(w, h, l, gridSpanMm) {
    return Math.max(stackDiagonal(w, h, l) * 0.5 * 1.03, gridSpanMm * Math.SQRT1_2) + 1
}

// Perspective planes around the scene's sphere: a camera inside it keeps a 1 mm near plane.
export function perspectiveClip(d, radius) {
    return { near: Math.max(1.0, (d - radius) * 0.9), far: (d + radius) * 1.05 + 1 }
}

// The orthographic camera stands outside the sphere whatever the zoom; it zooms by magnification.
export function orthographicPlacement(radius) {
    const standoff = 2 * radius + 10
    return { distance: standoff, near: Math.max(0.1, radius * 0.5), far: standoff + radius * 1.5 + 10 }
}

// Gizmo tips in its own view: pixel position of a point seen by a camera at `cameraDistance` from
// the origin turned by `orbit`, for a square view of `sizePx` with a vertical field of `fovYDeg`.
export function projectToView(orbit, cameraDistance, point, sizePx, fovYDeg) {
    const c = rotateVector(orbit, { x: 0, y: 0, z: cameraDistance })
    const right = screenRight(orbit)
    const up = screenUp(orbit)
    const back = cameraDirection(orbit)
    const p = { x: point.x - c.x, y: point.y - c.y, z: point.z - c.z }
    const depth = -(p.x * back.x + p.y * back.y + p.z * back.z)
    const half = sizePx / 2
    const f = half / Math.tan(fovYDeg * Math.PI / 360)
    if (depth <= 1e-9)
        return { x: half, y: half }
    return { x: half + f * (p.x * right.x + p.y * right.y + p.z * right.z) / depth,
             y: half - f * (p.x * up.x + p.y * up.y + p.z * up.z) / depth }
}
