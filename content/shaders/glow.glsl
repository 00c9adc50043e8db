// A projector's patch: a quad across its axes, lit by its colour through a falloff.
#pragma vertex
layout(location = 0) in vec2 aCorner;
uniform mat4 uViewProj;
uniform vec3 uCenter;
uniform vec3 uAxisU;
uniform vec3 uAxisV;
out vec2 vCorner;
void main() {
    vCorner = aCorner;
    vec3 p = uCenter + uAxisU * (aCorner.x * 2.0) + uAxisV * (aCorner.y * 2.0);
    gl_Position = uViewProj * vec4(p, 1.0);
}
#pragma fragment
in vec2 vCorner;
uniform vec4 uColor;
uniform sampler2D uFalloff;
uniform int uHasFalloff;
out vec4 outColor;
void main() {
    float a = uHasFalloff == 1 ? texture(uFalloff, vCorner + 0.5).a
                               : clamp(1.0 - length(vCorner * 2.0), 0.0, 1.0);
    outColor = vec4(uColor.rgb * a, 1.0);
}
