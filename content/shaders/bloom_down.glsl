// The bloom's downsampling: four bilinear taps, a box of the source under each target pixel.
// The first step keeps only what is brighter than the threshold, each tap weighed on its own
// so a small bright spot is not averaged away before it is judged.
#pragma vertex
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#pragma fragment
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTap;  // a quarter of a target pixel, in source coordinates
uniform int uBright;
uniform float uThreshold;
uniform float uKnee;
out vec4 outColor;
vec3 bright(vec3 c) {
    if (uBright == 0) return c;
    float b = max(c.r, max(c.g, c.b));
    return c * smoothstep(uThreshold, uThreshold + uKnee, b);
}
void main() {
    vec3 c = bright(texture(uSource, vUv + vec2(-uTap.x, -uTap.y)).rgb)
           + bright(texture(uSource, vUv + vec2(uTap.x, -uTap.y)).rgb)
           + bright(texture(uSource, vUv + vec2(-uTap.x, uTap.y)).rgb)
           + bright(texture(uSource, vUv + vec2(uTap.x, uTap.y)).rgb);
    outColor = vec4(c * 0.25, 1.0);
}
