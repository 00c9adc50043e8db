// The bloom's glow, its two blurred levels scaled by the intensity, added over the picture
// (the blend adds; alpha is left as it was).
#pragma vertex
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#pragma fragment
in vec2 vUv;
uniform sampler2D uNear;
uniform sampler2D uWide;
uniform float uIntensity;
out vec4 outColor;
void main() {
    vec3 glow = (texture(uNear, vUv).rgb + texture(uWide, vUv).rgb) * 0.5;
    outColor = vec4(glow * uIntensity, 0.0);
}
