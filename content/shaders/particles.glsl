// Particles as camera-facing quads, round and fading.
#pragma vertex
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenter;  // xyz, size
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vec3 p = aCenter.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenter.w;
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProj * vec4(p, 1.0);
}
#pragma fragment
in vec4 vColor;
in vec2 vCorner;
out vec4 outColor;
void main() {
    float r = length(vCorner) * 2.0;
    outColor = vec4(vColor.rgb, vColor.a * clamp(1.0 - r, 0.0, 1.0) * 1.5);
}
