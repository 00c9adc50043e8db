// The sky behind a camera that clears to it: one triangle over the whole view.
#pragma vertex
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
#pragma fragment
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uSunDir;
uniform int uHasSun;
uniform vec3 uHorizon;
uniform vec4 uTint;
out vec4 outColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 zenith = vec3(0.22, 0.45, 0.82);
    vec3 ground = vec3(0.32, 0.32, 0.34);
    vec3 c = d.y > 0.0 ? mix(uHorizon, zenith, pow(d.y, 0.6)) : mix(uHorizon, ground, min(-d.y * 4.0, 1.0));
    if (uHasSun == 1) {
        float s = max(dot(d, -uSunDir), 0.0);
        c += vec3(1.0, 0.9, 0.7) * (pow(s, 800.0) * 4.0 + pow(s, 12.0) * 0.15);
    }
    outColor = vec4(c * uTint.rgb, 1.0);
}
